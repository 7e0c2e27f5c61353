//! Each extractor, response kind and rejection, through axum's router in
//! process (no socket): requests go in with `oneshot`, and the test reads the
//! status, content type and body that a client would receive.

use axum::body::Body as HttpBody;
use axum::http::{header, Method, Request, StatusCode};
use bytes::Bytes;
use futures_util::stream;
use http_body_util::BodyExt;
use serde::{Deserialize, Serialize};
use tower::ServiceExt;
use vantrel::{api, api_router, Api, ApiError, ApiRouter, Binary, Body, Created, Json, NoContent, Path, Query, Sse};

#[derive(Debug, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct Note {
    pub id: u32,
    pub text: String,
}

#[derive(Debug, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct Filter {
    /// An empty list sends no key at all, so a list field needs a default.
    #[serde(default)]
    pub tag: Vec<String>,
    pub limit: Option<u32>,
    #[serde(default)]
    pub done: bool,
}

#[derive(Debug, Serialize, Deserialize, ApiError)]
#[serde(tag = "_tag", rename_all_fields = "camelCase")]
pub enum NoteError {
    #[status(404)]
    Missing { note_id: u32 },
    #[status(400)]
    #[status(409)]
    Conflict,
}

/// Echoes both path values; the arguments are in the other order than the route's.
#[api(get, "/users/{user}/notes/{id}")]
pub async fn get_note(id: Path<u32>, user: Path<String>) -> Result<Json<Note>, NoteError> {
    if *id == 0 {
        return Err(NoteError::Missing { note_id: 0 });
    }
    if *id == 9 {
        return Err(NoteError::Conflict);
    }
    Ok(Json(Note {
        id: *id,
        text: user.as_str().to_owned(),
    }))
}

#[api(get, "/notes")]
pub async fn list_notes(filter: Query<Filter>) -> Json<serde_json::Value> {
    Json(serde_json::json!({ "tag": filter.tag, "limit": filter.limit, "done": filter.done }))
}

#[api(post, "/notes")]
pub async fn create_note(body: Body<Note>) -> Created<Note> {
    Created(body.into_inner())
}

#[api(delete, "/notes/:id")]
pub async fn delete_note(id: Path<u32>) -> NoContent {
    let _ = id;
    NoContent
}

#[api(put, "/ping")]
pub async fn ping() {}

#[api(put, "/blobs")]
pub async fn upload(data: Binary<Bytes>) -> Json<usize> {
    Json(data.len())
}

#[api(get, "/blobs/{size}")]
pub async fn download(size: Path<usize>) -> Binary<Bytes> {
    Binary(Bytes::from(vec![7u8; *size]))
}

#[api(sse, "/events")]
pub fn events() -> Sse<Note, stream::Iter<std::vec::IntoIter<Note>>> {
    let notes = (1..=3)
        .map(|id| Note {
            id,
            text: format!("line\n{id}"),
        })
        .collect::<Vec<_>>();
    Sse::new(stream::iter(notes))
}

#[api_router]
fn notes() -> ApiRouter {
    ApiRouter::new()
        .endpoint(get_note)
        .endpoint(list_notes)
        .endpoint(create_note)
        .endpoint(delete_note)
}

#[api_router]
fn app() -> ApiRouter {
    ApiRouter::new().nest("/v1", notes()).merge(
        ApiRouter::new()
            .endpoint(ping)
            .endpoint(upload)
            .endpoint(download)
            .endpoint(events),
    )
}

struct Answer {
    status: StatusCode,
    content_type: String,
    body: Bytes,
}

impl Answer {
    fn json(&self) -> serde_json::Value {
        serde_json::from_slice(&self.body).unwrap_or_else(|e| panic!("not JSON ({e}): {:?}", self.body))
    }

    /// The `error` field of a rejection, after checking its shape.
    fn rejection(&self) -> String {
        assert_eq!(self.content_type, "application/json");
        let json = self.json();
        assert!(json["message"].is_string(), "{json}");
        json["error"].as_str().unwrap_or_default().to_owned()
    }
}

async fn send(method: Method, uri: &str, content_type: Option<&str>, body: impl Into<HttpBody>) -> Answer {
    let mut request = Request::builder().method(method).uri(uri);
    if let Some(content_type) = content_type {
        request = request.header(header::CONTENT_TYPE, content_type);
    }
    let response = app()
        .into_router()
        .oneshot(request.body(body.into()).unwrap())
        .await
        .unwrap();
    let status = response.status();
    let content_type = response
        .headers()
        .get(header::CONTENT_TYPE)
        .map(|v| v.to_str().unwrap().to_owned())
        .unwrap_or_default();
    let body = response.into_body().collect().await.unwrap().to_bytes();
    Answer {
        status,
        content_type,
        body,
    }
}

async fn get(uri: &str) -> Answer {
    send(Method::GET, uri, None, HttpBody::empty()).await
}

#[tokio::test]
async fn path_values_bind_by_argument_name_and_are_percent_decoded() {
    let answer = get("/v1/users/a%20b%2Fc%C3%A9/notes/5").await;
    assert_eq!(answer.status, StatusCode::OK);
    assert_eq!(answer.content_type, "application/json");
    assert_eq!(answer.json(), serde_json::json!({ "id": 5, "text": "a b/cé" }));
}

#[tokio::test]
async fn path_values_that_do_not_parse_are_rejected() {
    for uri in [
        "/v1/users/u/notes/x",
        "/v1/users/u/notes/-1",
        "/v1/users/u/notes/99999999999",
        "/v1/users/%FF/notes/1",
    ] {
        let answer = get(uri).await;
        assert_eq!(answer.status, StatusCode::BAD_REQUEST, "{uri}");
        assert_eq!(answer.rejection(), "invalid-path", "{uri}");
    }
}

#[tokio::test]
async fn colon_routes_are_served() {
    let answer = send(Method::DELETE, "/v1/notes/3", None, HttpBody::empty()).await;
    assert_eq!(answer.status, StatusCode::NO_CONTENT);
    assert!(answer.body.is_empty());
}

#[tokio::test]
async fn query_values_may_be_absent_single_or_repeated() {
    for (query, expected) in [
        ("", serde_json::json!({ "tag": [], "limit": null, "done": false })),
        (
            "?tag=a",
            serde_json::json!({ "tag": ["a"], "limit": null, "done": false }),
        ),
        (
            "?tag=a&tag=b%20c&limit=3&done=true",
            serde_json::json!({ "tag": ["a", "b c"], "limit": 3, "done": true }),
        ),
        (
            "?tag=%26%3D&unknown=1",
            serde_json::json!({ "tag": ["&="], "limit": null, "done": false }),
        ),
    ] {
        let answer = get(&format!("/v1/notes{query}")).await;
        assert_eq!(answer.status, StatusCode::OK, "{query}");
        assert_eq!(answer.json(), expected, "{query}");
    }
}

#[tokio::test]
async fn query_values_of_the_wrong_type_are_rejected() {
    for query in ["?limit=x", "?limit=1&limit=2", "?done=maybe", "?limit=-1"] {
        let answer = get(&format!("/v1/notes{query}")).await;
        assert_eq!(answer.status, StatusCode::BAD_REQUEST, "{query}");
        assert_eq!(answer.rejection(), "invalid-query", "{query}");
    }
}

#[tokio::test]
async fn json_bodies_are_created() {
    for content_type in [
        "application/json",
        "application/json; charset=utf-8",
        "application/vnd.note+json",
    ] {
        let answer = send(Method::POST, "/v1/notes", Some(content_type), r#"{"id":1,"text":"hi"}"#).await;
        assert_eq!(answer.status, StatusCode::CREATED, "{content_type}");
        assert_eq!(answer.json(), serde_json::json!({ "id": 1, "text": "hi" }));
    }
}

#[tokio::test]
async fn bad_json_bodies_are_rejected() {
    let cases: [(Option<&str>, &str, StatusCode, &str); 5] = [
        (Some("application/json"), "{", StatusCode::BAD_REQUEST, "invalid-body"),
        (
            Some("application/json"),
            r#"{"id":"1","text":"hi"}"#,
            StatusCode::BAD_REQUEST,
            "invalid-body",
        ),
        (Some("application/json"), "", StatusCode::BAD_REQUEST, "invalid-body"),
        (
            Some("text/plain"),
            r#"{"id":1,"text":"hi"}"#,
            StatusCode::UNSUPPORTED_MEDIA_TYPE,
            "unsupported-media-type",
        ),
        (
            None,
            r#"{"id":1,"text":"hi"}"#,
            StatusCode::UNSUPPORTED_MEDIA_TYPE,
            "unsupported-media-type",
        ),
    ];
    for (content_type, body, status, kind) in cases {
        let answer = send(Method::POST, "/v1/notes", content_type, body).await;
        assert_eq!(answer.status, status, "{body}");
        assert_eq!(answer.rejection(), kind, "{body}");
    }
}

#[tokio::test]
async fn bodies_over_the_limit_are_rejected() {
    let big = vec![b' '; vantrel::BODY_LIMIT + 1];
    let answer = send(Method::POST, "/v1/notes", Some("application/json"), big.clone()).await;
    assert_eq!(answer.status, StatusCode::PAYLOAD_TOO_LARGE);
    assert_eq!(answer.rejection(), "body-too-large");
    let answer = send(Method::PUT, "/blobs", None, big).await;
    assert_eq!(answer.status, StatusCode::PAYLOAD_TOO_LARGE);
    let answer = send(Method::PUT, "/blobs", None, vec![0u8; vantrel::BODY_LIMIT]).await;
    assert_eq!(answer.json(), serde_json::json!(vantrel::BODY_LIMIT));
    // A declared length far past the limit is refused before anything is read.
    let request = Request::builder()
        .method(Method::PUT)
        .uri("/blobs")
        .header(header::CONTENT_LENGTH, (100 * vantrel::BODY_LIMIT).to_string())
        .body(HttpBody::empty())
        .unwrap();
    let response = app().into_router().oneshot(request).await.unwrap();
    assert_eq!(response.status(), StatusCode::PAYLOAD_TOO_LARGE);
}

#[tokio::test]
async fn declared_errors_answer_with_their_status_and_json() {
    let answer = get("/v1/users/u/notes/0").await;
    assert_eq!(answer.status, StatusCode::NOT_FOUND);
    assert_eq!(answer.content_type, "application/json");
    assert_eq!(answer.json(), serde_json::json!({ "_tag": "Missing", "noteId": 0 }));
    // The last #[status] wins.
    let answer = get("/v1/users/u/notes/9").await;
    assert_eq!(answer.status, StatusCode::CONFLICT);
    assert_eq!(answer.json(), serde_json::json!({ "_tag": "Conflict" }));
}

#[tokio::test]
async fn handlers_without_a_return_type_answer_204() {
    let answer = send(Method::PUT, "/ping", None, HttpBody::empty()).await;
    assert_eq!(answer.status, StatusCode::NO_CONTENT);
    assert!(answer.body.is_empty());
}

#[tokio::test]
async fn binary_bodies_travel_unchanged_both_ways() {
    for (content_type, body) in [
        (None, vec![]),
        (Some("image/png"), vec![0, 255, 10, 13]),
        (Some("application/octet-stream"), vec![1; 70_000]),
    ] {
        let answer = send(Method::PUT, "/blobs", content_type, body.clone()).await;
        assert_eq!(answer.status, StatusCode::OK);
        assert_eq!(answer.json(), serde_json::json!(body.len()));
    }
    for size in [0usize, 1, 1_500_000] {
        let answer = get(&format!("/blobs/{size}")).await;
        assert_eq!(answer.status, StatusCode::OK);
        assert_eq!(answer.content_type, "application/octet-stream");
        assert_eq!(answer.body, vec![7u8; size]);
    }
}

#[tokio::test]
async fn event_streams_send_one_json_data_line_per_item_and_end() {
    let answer = get("/events").await;
    assert_eq!(answer.status, StatusCode::OK);
    assert_eq!(answer.content_type, "text/event-stream");
    let text = String::from_utf8(answer.body.to_vec()).unwrap();
    let expected: String = (1..=3)
        .map(|id| format!("data: {{\"id\":{id},\"text\":\"line\\n{id}\"}}\n\n"))
        .collect();
    assert_eq!(text, expected);
}

#[tokio::test]
async fn unknown_routes_and_methods_are_404_and_405() {
    assert_eq!(get("/v1/nothing").await.status, StatusCode::NOT_FOUND);
    assert_eq!(get("/ping").await.status, StatusCode::METHOD_NOT_ALLOWED);
}
