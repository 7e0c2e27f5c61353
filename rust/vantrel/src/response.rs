//! The JSON and empty success responses: `Json<T>` is 200, `Created<T>` is
//! 201, both with the value's serde JSON; `NoContent` is 204 with no body.

use axum::http::{header, HeaderValue, StatusCode};
use axum::response::{IntoResponse, Response};
use serde::Serialize;

use crate::rejection::Rejection;

/// A 200 response whose body is the value's JSON.
///
/// ```
/// use serde::Serialize;
/// use vantrel::{api, Api, Json};
///
/// #[derive(Serialize, Api)]
/// pub struct Status {
///     pub ready: bool,
/// }
///
/// #[api(get, "/status")]
/// pub async fn status() -> Json<Status> {
///     Json(Status { ready: true })
/// }
/// ```
#[derive(Debug, Clone, Copy, Default, PartialEq, Eq, Hash)]
pub struct Json<T>(pub T);

/// A 201 response whose body is the created value's JSON.
///
/// ```
/// use serde::{Deserialize, Serialize};
/// use vantrel::{api, Api, Body, Created};
///
/// #[derive(Serialize, Deserialize, Api)]
/// pub struct Tag {
///     pub name: String,
/// }
///
/// #[api(post, "/tags")]
/// pub async fn create_tag(tag: Body<Tag>) -> Created<Tag> {
///     Created(tag.into_inner())
/// }
/// ```
#[derive(Debug, Clone, Copy, Default, PartialEq, Eq, Hash)]
pub struct Created<T>(pub T);

/// A 204 response without a body.
///
/// ```
/// use vantrel::{api, NoContent, Path};
///
/// #[api(delete, "/tags/{name}")]
/// pub async fn delete_tag(name: Path<String>) -> NoContent {
///     let _ = name;
///     NoContent
/// }
/// ```
#[derive(Debug, Clone, Copy, Default, PartialEq, Eq, Hash)]
pub struct NoContent;

/// `status` with `value` as JSON; a value serde cannot write is a 500.
fn json_response<T: Serialize>(status: StatusCode, value: &T) -> Response {
    match serde_json::to_vec(value) {
        Ok(json) => {
            let mut response = (status, json).into_response();
            response
                .headers_mut()
                .insert(header::CONTENT_TYPE, HeaderValue::from_static("application/json"));
            response
        }
        Err(e) => Rejection::unserializable(format!("the response could not be written as JSON: {e}")).into_response(),
    }
}

impl<T: Serialize> IntoResponse for Json<T> {
    fn into_response(self) -> Response {
        json_response(StatusCode::OK, &self.0)
    }
}

impl<T: Serialize> IntoResponse for Created<T> {
    fn into_response(self) -> Response {
        json_response(StatusCode::CREATED, &self.0)
    }
}

impl IntoResponse for NoContent {
    fn into_response(self) -> Response {
        StatusCode::NO_CONTENT.into_response()
    }
}
