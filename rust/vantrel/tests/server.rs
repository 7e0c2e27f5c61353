//! A server as real ones are written, over a real socket on the loopback:
//! application state, headers, a user's own extractor, layers around the
//! routes and a catch-all route, next to the contract's own extractors.
//! Handlers named like the macro's own bindings (`value`, `rejection`,
//! `params`) share a module with handlers that use every extractor.

use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::Arc;
use std::time::Duration;

use axum::extract::{FromRequestParts, Request, State};
use axum::http::request::Parts;
use axum::http::{HeaderMap, HeaderValue, StatusCode};
use axum::middleware::{self, Next};
use axum::response::Response;
use axum::Extension;
use serde::{Deserialize, Serialize};
use tokio::io::{AsyncReadExt, AsyncWriteExt};
use tokio::net::{TcpListener, TcpStream};
use vantrel::{api, api_router, Api, ApiRouter, Json, Path};

#[derive(Clone)]
struct AppState {
    greeting: Arc<str>,
    hits: Arc<AtomicU64>,
}

#[derive(Clone)]
struct Tag(&'static str);

/// The caller named by the `x-caller` header; a request without one is 401.
struct Caller(String);

impl<S: Send + Sync> FromRequestParts<S> for Caller {
    type Rejection = (StatusCode, &'static str);

    async fn from_request_parts(parts: &mut Parts, _state: &S) -> Result<Self, Self::Rejection> {
        parts
            .headers
            .get("x-caller")
            .and_then(|v| v.to_str().ok())
            .map(|v| Caller(v.to_owned()))
            .ok_or((StatusCode::UNAUTHORIZED, "who are you?"))
    }
}

#[derive(Debug, Serialize, Deserialize, Api)]
pub struct Greeting {
    pub text: String,
    pub hits: u64,
}

/// State, a header map, an extension, a user's extractor and a path value,
/// in an order unlike the one they are extracted in.
#[api(get, "/greet/{name}")]
async fn greet(
    State(state): State<AppState>,
    headers: HeaderMap,
    name: Path<String>,
    Extension(tag): Extension<Tag>,
    caller: Caller,
) -> Json<Greeting> {
    let hits = state.hits.fetch_add(1, Ordering::Relaxed) + 1;
    let request_id = headers.get("x-request-id").and_then(|v| v.to_str().ok()).unwrap_or("-");
    Json(Greeting {
        text: format!(
            "{}, {} from {} ({request_id}, {})",
            state.greeting, *name, caller.0, tag.0
        ),
        hits,
    })
}

#[api(get, "/files/{*rest}")]
async fn file(rest: Path<String>) -> Json<String> {
    Json(rest.into_inner())
}

/// Handlers whose names the macro's expansion must not pick up.
mod clashing {
    use vantrel::{api, Body, Json, Path, Query};

    #[derive(serde::Deserialize, serde::Serialize, vantrel::Api)]
    pub struct Q {
        pub n: u32,
    }

    #[api(get, "/value")]
    pub async fn value() -> Json<u32> {
        Json(1)
    }

    #[api(get, "/rejection")]
    pub async fn rejection() -> Json<u32> {
        Json(2)
    }

    #[api(get, "/params")]
    pub async fn params() -> Json<u32> {
        Json(3)
    }

    #[api(post, "/sum/{a}")]
    pub async fn sum(a: Path<u32>, q: Query<Q>, b: Body<Q>) -> Json<u32> {
        Json(*a + q.n + b.n)
    }
}

/// Stamps every response, to show the layer ran.
async fn stamp(request: Request, next: Next) -> Response {
    let mut response = next.run(request).await;
    response
        .headers_mut()
        .insert("x-stamp", HeaderValue::from_static("yes"));
    response
}

/// Turns away requests without `x-key` on the routes that exist.
async fn require_key(request: Request, next: Next) -> Response {
    if request.headers().contains_key("x-key") {
        next.run(request).await
    } else {
        Response::builder()
            .status(StatusCode::FORBIDDEN)
            .body(Default::default())
            .unwrap()
    }
}

#[api_router]
fn api_routes() -> ApiRouter<AppState> {
    ApiRouter::new()
        .endpoint(greet)
        .endpoint(file)
        .endpoint(clashing::value)
        .endpoint(clashing::rejection)
        .endpoint(clashing::params)
        .endpoint(clashing::sum)
        .route_layer(middleware::from_fn(require_key))
        .layer(Extension(Tag("tagged")))
        .layer(middleware::from_fn(stamp))
}

/// Serves the routes on a free loopback port; returns its address.
async fn serve() -> std::net::SocketAddr {
    let state = AppState {
        greeting: Arc::from("hello"),
        hits: Arc::new(AtomicU64::new(0)),
    };
    let router = ApiRouter::new()
        .nest("/api", api_routes())
        .with_state::<()>(state)
        .into_router();
    let listener = TcpListener::bind("127.0.0.1:0").await.unwrap();
    let addr = listener.local_addr().unwrap();
    tokio::spawn(async move { axum::serve(listener, router).await.unwrap() });
    addr
}

struct Answer {
    status: u16,
    head: String,
    body: String,
}

/// One HTTP/1.1 request on its own connection, bounded in time.
async fn request(addr: std::net::SocketAddr, method: &str, target: &str, headers: &[&str], body: &str) -> Answer {
    let exchange = async {
        let mut stream = TcpStream::connect(addr).await.unwrap();
        let mut text = format!("{method} {target} HTTP/1.1\r\nhost: test\r\nconnection: close\r\n");
        for header in headers {
            text.push_str(header);
            text.push_str("\r\n");
        }
        text.push_str(&format!("content-length: {}\r\n\r\n{body}", body.len()));
        stream.write_all(text.as_bytes()).await.unwrap();
        let mut raw = String::new();
        stream.read_to_string(&mut raw).await.unwrap();
        raw
    };
    let raw = tokio::time::timeout(Duration::from_secs(10), exchange)
        .await
        .expect("the server answers");
    let (head, body) = raw.split_once("\r\n\r\n").expect("a head and a body");
    let status = head
        .split(' ')
        .nth(1)
        .and_then(|s| s.parse().ok())
        .expect("a status line");
    Answer {
        status,
        head: head.to_ascii_lowercase(),
        body: body.to_owned(),
    }
}

const KEY: &str = "x-key: 1";

#[tokio::test]
async fn state_headers_extensions_and_user_extractors_reach_the_handler() {
    let addr = serve().await;
    let headers = [KEY, "x-caller: ada", "x-request-id: r-7"];
    let first = request(addr, "GET", "/api/greet/bob", &headers, "").await;
    assert_eq!(first.status, 200, "{}", first.body);
    let greeting: Greeting = serde_json::from_str(&first.body).unwrap();
    assert_eq!(greeting.text, "hello, bob from ada (r-7, tagged)");
    assert_eq!(greeting.hits, 1);
    // The state is shared between requests, not copied into each.
    let second = request(addr, "GET", "/api/greet/bob", &headers, "").await;
    assert_eq!(serde_json::from_str::<Greeting>(&second.body).unwrap().hits, 2);
    // A user's extractor answers with its own rejection.
    let anonymous = request(addr, "GET", "/api/greet/bob", &[KEY], "").await;
    assert_eq!((anonymous.status, anonymous.body.as_str()), (401, "who are you?"));
}

#[tokio::test]
async fn layers_wrap_the_routes_and_route_layers_only_matched_ones() {
    let addr = serve().await;
    let stamped = request(addr, "GET", "/api/value", &[KEY], "").await;
    assert_eq!((stamped.status, stamped.body.as_str()), (200, "1"));
    assert!(stamped.head.contains("x-stamp: yes"), "{}", stamped.head);
    let keyless = request(addr, "GET", "/api/value", &[], "").await;
    assert_eq!(keyless.status, 403);
    let unknown = request(addr, "GET", "/api/nothing", &[], "").await;
    assert_eq!(unknown.status, 404);
}

#[tokio::test]
async fn catch_all_routes_take_the_rest_of_the_path_decoded() {
    let addr = serve().await;
    for (target, expected) in [
        ("/api/files/a", "a"),
        ("/api/files/docs/read%20me.txt", "docs/read me.txt"),
        ("/api/files/a/%3Fq%23/b%2Fc", "a/?q#/b/c"),
    ] {
        let answer = request(addr, "GET", target, &[KEY], "").await;
        assert_eq!(answer.status, 200, "{target}: {}", answer.body);
        assert_eq!(
            serde_json::from_str::<String>(&answer.body).unwrap(),
            expected,
            "{target}"
        );
    }
    assert_eq!(request(addr, "GET", "/api/files/", &[KEY], "").await.status, 404);
}

#[tokio::test]
async fn handlers_named_like_the_expansions_bindings_leave_the_others_working() {
    let addr = serve().await;
    for (target, expected) in [("/api/value", "1"), ("/api/rejection", "2"), ("/api/params", "3")] {
        assert_eq!(
            request(addr, "GET", target, &[KEY], "").await.body,
            expected,
            "{target}"
        );
    }
    let json = ["content-type: application/json", KEY];
    let sum = request(addr, "POST", "/api/sum/1?n=2", &json, r#"{"n":3}"#).await;
    assert_eq!((sum.status, sum.body.as_str()), (200, "6"));
    let bad = request(addr, "POST", "/api/sum/x?n=2", &json, r#"{"n":3}"#).await;
    assert_eq!(bad.status, 400, "{}", bad.body);
}
