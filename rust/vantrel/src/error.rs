//! Declared endpoint errors: an enum deriving `ApiError` answers with its
//! variant's `#[status(...)]` and the variant's serde JSON as the body, which
//! is exactly what the generated client's error schemas decode.

use axum::http::{header, HeaderValue, StatusCode};
use axum::response::{IntoResponse, Response};
use serde::Serialize;

use crate::rejection::Rejection;

/// An error enum whose variants carry HTTP statuses; implemented by
/// `#[derive(ApiError)]`, which also implements `IntoResponse`.
///
/// ```
/// use axum::http::StatusCode;
/// use serde::{Deserialize, Serialize};
/// use vantrel::ApiError;
///
/// #[derive(Serialize, Deserialize, ApiError)]
/// #[serde(tag = "_tag")]
/// pub enum LoginError {
///     #[status(401)]
///     WrongPassword,
///     #[status(429)]
///     TooManyAttempts { retry_after_seconds: u32 },
/// }
///
/// assert_eq!(LoginError::WrongPassword.status(), StatusCode::UNAUTHORIZED);
/// let slow_down = LoginError::TooManyAttempts { retry_after_seconds: 30 };
/// assert_eq!(slow_down.status(), StatusCode::TOO_MANY_REQUESTS);
/// ```
pub trait ApiError {
    /// The status of this variant, from its `#[status(...)]`.
    fn status(&self) -> StatusCode;
}

/// The status for a code the derive has already checked to lie in 400..=599.
pub fn status(code: u16) -> StatusCode {
    StatusCode::from_u16(code).unwrap_or(StatusCode::INTERNAL_SERVER_ERROR)
}

/// The response of a declared error: its status and its JSON.
pub fn error_response<E: ApiError + Serialize>(error: &E) -> Response {
    match serde_json::to_vec(error) {
        Ok(json) => {
            let mut response = (error.status(), json).into_response();
            response
                .headers_mut()
                .insert(header::CONTENT_TYPE, HeaderValue::from_static("application/json"));
            response
        }
        Err(e) => Rejection::unserializable(format!("the error could not be written as JSON: {e}")).into_response(),
    }
}
