//! `Binary<Bytes>`: raw bytes, as a request body and as a response.
//!
//! As a request body it takes the bytes whatever their content type (an
//! upload may well say `image/png`), up to `BODY_LIMIT` bytes. As a response
//! it is 200 with `application/octet-stream`.

use std::ops::{Deref, DerefMut};

use axum::extract::{FromRequest, Request};
use axum::http::{header, HeaderValue};
use axum::response::{IntoResponse, Response};
use bytes::Bytes;

use crate::body::read_body;
use crate::rejection::Rejection;

/// Raw bytes in or out; dereferences to them.
///
/// ```
/// use bytes::Bytes;
/// use vantrel::{api, Binary};
///
/// /// Answers with the uploaded bytes reversed.
/// #[api(post, "/reverse")]
/// pub async fn reverse(upload: Binary<Bytes>) -> Binary<Bytes> {
///     let mut bytes = upload.to_vec();
///     bytes.reverse();
///     Binary(Bytes::from(bytes))
/// }
/// ```
#[derive(Debug, Clone, Default, PartialEq, Eq, Hash)]
pub struct Binary<B = Bytes>(pub B);

impl<B> Binary<B> {
    /// The bytes themselves.
    pub fn into_inner(self) -> B {
        self.0
    }
}

impl<B> Deref for Binary<B> {
    type Target = B;
    fn deref(&self) -> &B {
        &self.0
    }
}

impl<B> DerefMut for Binary<B> {
    fn deref_mut(&mut self) -> &mut B {
        &mut self.0
    }
}

impl<S: Send + Sync> FromRequest<S> for Binary<Bytes> {
    type Rejection = Rejection;

    async fn from_request(request: Request, _state: &S) -> Result<Self, Rejection> {
        read_body(request).await.map(Binary)
    }
}

impl IntoResponse for Binary<Bytes> {
    fn into_response(self) -> Response {
        let mut response = self.0.into_response();
        response.headers_mut().insert(
            header::CONTENT_TYPE,
            HeaderValue::from_static("application/octet-stream"),
        );
        response
    }
}
