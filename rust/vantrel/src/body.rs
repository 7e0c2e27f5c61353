//! `Body<T>`: a JSON request body.
//!
//! The request must say it is JSON (`application/json`, with or without
//! parameters, or any `application/*+json`); otherwise it is rejected with
//! 415 before the body is read. The body is read up to `BODY_LIMIT` (413
//! beyond it, once the client has sent it) and parsed with serde_json (400 when malformed or of the
//! wrong shape).

use std::ops::{Deref, DerefMut};

use axum::extract::{FromRequest, Request};
use axum::http::{header, HeaderMap};
use bytes::Bytes;
use http_body_util::BodyExt;
use serde::de::DeserializeOwned;

use crate::rejection::Rejection;

/// The decoded JSON body of a request; dereferences to it.
///
/// ```
/// use serde::Deserialize;
/// use vantrel::{api, Api, Body, NoContent};
///
/// #[derive(Deserialize, Api)]
/// pub struct Rename {
///     pub name: String,
/// }
///
/// /// Needs `content-type: application/json`; a body of another shape is 400.
/// #[api(put, "/name")]
/// pub async fn rename(body: Body<Rename>) -> NoContent {
///     println!("renamed to {}", body.name);
///     NoContent
/// }
/// ```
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
    let essence = value.split(';').next().unwrap_or_default().trim();
    let Some((kind, subtype)) = essence.split_once('/') else {
        return false;
    };
    kind.eq_ignore_ascii_case("application")
        && (subtype.eq_ignore_ascii_case("json")
            || subtype.len() > 5 && subtype[subtype.len() - 5..].eq_ignore_ascii_case("+json"))
}

/// How much of a body over the limit is still read, and thrown away, before
/// the 413 goes out. A client that is still sending when the server answers
/// and closes sees a broken pipe instead of the answer; reading on lets
/// ordinary oversized uploads get their 413. Beyond this the connection is
/// simply dropped.
const DRAIN_LIMIT: usize = 8 * crate::BODY_LIMIT;

/// The whole body of a request, up to [`BODY_LIMIT`](crate::BODY_LIMIT)
/// bytes. The limit is applied here rather than by a router layer, which
/// would cost every request a little, body or not.
pub(crate) async fn read_body(request: Request) -> Result<Bytes, Rejection> {
    let too_large = || {
        Rejection::body_too_large(format!(
            "the body is larger than the limit of {} bytes",
            crate::BODY_LIMIT
        ))
    };
    let declared = request
        .headers()
        .get(header::CONTENT_LENGTH)
        .and_then(|v| v.to_str().ok())
        .and_then(|v| v.parse::<u64>().ok());
    if declared.is_some_and(|n| n > DRAIN_LIMIT as u64) {
        return Err(too_large());
    }
    let mut body = request.into_body();
    let mut chunks: Vec<Bytes> = Vec::new();
    let mut seen: usize = 0;
    while let Some(frame) = body.frame().await {
        let frame = frame.map_err(|e| Rejection::unreadable_body(format!("the body could not be read: {e}")))?;
        let Ok(data) = frame.into_data() else { continue };
        seen = seen.saturating_add(data.len());
        if seen <= crate::BODY_LIMIT {
            chunks.push(data);
        } else if seen > DRAIN_LIMIT {
            return Err(too_large());
        }
    }
    if seen > crate::BODY_LIMIT {
        return Err(too_large());
    }
    Ok(match chunks.len() {
        0 => Bytes::new(),
        1 => chunks.swap_remove(0),
        _ => chunks.concat().into(),
    })
}

impl<T: DeserializeOwned, S: Send + Sync> FromRequest<S> for Body<T> {
    type Rejection = Rejection;

    async fn from_request(request: Request, _state: &S) -> Result<Self, Rejection> {
        if !is_json(request.headers()) {
            return Err(Rejection::unsupported_media_type(
                "expected a request with content-type application/json",
            ));
        }
        let bytes = read_body(request).await?;
        serde_json::from_slice(&bytes)
            .map(Body)
            .map_err(|e| Rejection::invalid_body(format!("the JSON body does not fit: {e}")))
    }
}
