//! The answer to a request that fails extraction.
//!
//! Every extractor of this crate rejects with a [`Rejection`]: a 4xx status
//! and a short JSON body `{"error": kind, "message": text}`, so that a client
//! can tell a malformed request apart from an error the endpoint declares.

use axum::http::{header, HeaderValue, StatusCode};
use axum::response::{IntoResponse, Response};

/// Why a request could not be turned into a handler's arguments.
///
/// ```
/// # #[tokio::main(flavor = "current_thread")]
/// # async fn main() {
/// use axum::http::{Request, StatusCode};
/// use http_body_util::BodyExt;
/// use tower::ServiceExt;
/// use vantrel::{api, ApiRouter, Json, Path};
///
/// #[api(get, "/squares/{n}")]
/// async fn square(n: Path<u32>) -> Json<u64> {
///     Json(u64::from(*n) * u64::from(*n))
/// }
///
/// let app = ApiRouter::new().endpoint(square).into_router();
/// let request = Request::get("/squares/two").body(axum::body::Body::empty()).unwrap();
/// let response = app.oneshot(request).await.unwrap();
/// assert_eq!(response.status(), StatusCode::BAD_REQUEST);
/// let body = response.into_body().collect().await.unwrap().to_bytes();
/// let body: serde_json::Value = serde_json::from_slice(&body).unwrap();
/// assert_eq!(body["error"], "invalid-path");
/// # }
/// ```
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct Rejection {
    status: StatusCode,
    kind: &'static str,
    message: String,
}

impl Rejection {
    pub(crate) fn new(status: StatusCode, kind: &'static str, message: impl Into<String>) -> Self {
        Self {
            status,
            kind,
            message: message.into(),
        }
    }

    /// A path value that is missing or does not parse into the argument's type.
    pub(crate) fn invalid_path(message: impl Into<String>) -> Self {
        Self::new(StatusCode::BAD_REQUEST, "invalid-path", message)
    }

    /// A query string that does not deserialize into the query struct.
    pub(crate) fn invalid_query(message: impl Into<String>) -> Self {
        Self::new(StatusCode::BAD_REQUEST, "invalid-query", message)
    }

    /// A JSON body that is malformed or does not fit the body type.
    pub(crate) fn invalid_body(message: impl Into<String>) -> Self {
        Self::new(StatusCode::BAD_REQUEST, "invalid-body", message)
    }

    /// A JSON body sent without a JSON content type.
    pub(crate) fn unsupported_media_type(message: impl Into<String>) -> Self {
        Self::new(StatusCode::UNSUPPORTED_MEDIA_TYPE, "unsupported-media-type", message)
    }

    /// A body longer than the limit.
    pub(crate) fn body_too_large(message: impl Into<String>) -> Self {
        Self::new(StatusCode::PAYLOAD_TOO_LARGE, "body-too-large", message)
    }

    /// A body that could not be read to its end.
    pub(crate) fn unreadable_body(message: impl Into<String>) -> Self {
        Self::new(StatusCode::BAD_REQUEST, "unreadable-body", message)
    }

    /// A response value that serde could not write; the handler's fault, not the client's.
    pub(crate) fn unserializable(message: impl Into<String>) -> Self {
        Self::new(StatusCode::INTERNAL_SERVER_ERROR, "unserializable-response", message)
    }

    /// The status the client receives.
    pub fn status(&self) -> StatusCode {
        self.status
    }

    /// The rejection's kind, such as "invalid-query": the `error` field of the body.
    pub fn kind(&self) -> &'static str {
        self.kind
    }

    /// What was wrong, for people: the `message` field of the body.
    pub fn message(&self) -> &str {
        &self.message
    }
}

impl std::fmt::Display for Rejection {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "{} ({}): {}", self.kind, self.status.as_u16(), self.message)
    }
}

impl std::error::Error for Rejection {}

impl IntoResponse for Rejection {
    fn into_response(self) -> Response {
        let body = serde_json::json!({ "error": self.kind, "message": self.message });
        let mut response = (self.status, body.to_string()).into_response();
        response
            .headers_mut()
            .insert(header::CONTENT_TYPE, HeaderValue::from_static("application/json"));
        response
    }
}
