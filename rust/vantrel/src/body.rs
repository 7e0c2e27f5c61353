//! `Body<T>`: a JSON request body.
//!
//! The request must say it is JSON (`application/json`, with or without
//! parameters, or any `application/*+json`); otherwise it is rejected with
//! 415 before the body is read. The body is read up to the router's limit
//! (413 beyond it) and parsed with serde_json (400 when malformed or of the
//! wrong shape).

use std::ops::{Deref, DerefMut};

use axum::extract::{FromRequest, Request};
use axum::http::{header, HeaderMap, StatusCode};
use bytes::Bytes;
use serde::de::DeserializeOwned;

use crate::rejection::Rejection;

/// The decoded JSON body of a request; dereferences to it.
#[derive(Debug, Clone, Copy, Default, PartialEq, Eq, Hash)]
pub struct Body<T>(pub T);

impl<T> Body<T> {
    /// The value itself.
    pub fn into_inner(self) -> T {
        self.0
    }
}

impl<T> Deref for Body<T> {
    type Target = T;
    fn deref(&self) -> &T {
        &self.0
    }
}

impl<T> DerefMut for Body<T> {
    fn deref_mut(&mut self) -> &mut T {
        &mut self.0
    }
}

/// Whether the request's content type names JSON.
fn is_json(headers: &HeaderMap) -> bool {
    let Some(value) = headers.get(header::CONTENT_TYPE).and_then(|v| v.to_str().ok()) else {
        return false;
    };
    let essence = value.split(';').next().unwrap_or_default().trim().to_ascii_lowercase();
    essence == "application/json" || (essence.starts_with("application/") && essence.ends_with("+json"))
}

/// The whole body of a request, within the router's limit.
pub(crate) async fn read_body<S: Send + Sync>(request: Request, state: &S) -> Result<Bytes, Rejection> {
    Bytes::from_request(request, state).await.map_err(|e| {
        if e.status() == StatusCode::PAYLOAD_TOO_LARGE {
            Rejection::body_too_large(format!("the body is larger than the limit of {} bytes", crate::BODY_LIMIT))
        } else {
            Rejection::unreadable_body(e.body_text())
        }
    })
}

impl<T: DeserializeOwned, S: Send + Sync> FromRequest<S> for Body<T> {
    type Rejection = Rejection;

    async fn from_request(request: Request, state: &S) -> Result<Self, Rejection> {
        if !is_json(request.headers()) {
            return Err(Rejection::unsupported_media_type(
                "expected a request with content-type application/json",
            ));
        }
        let bytes = read_body(request, state).await?;
        serde_json::from_slice(&bytes)
            .map(Body)
            .map_err(|e| Rejection::invalid_body(format!("the JSON body does not fit: {e}")))
    }
}
