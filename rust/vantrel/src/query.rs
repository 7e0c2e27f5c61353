//! `Query<T>`: the whole query string deserialized into one struct.
//!
//! The decoder takes a repeated key as the elements of a sequence field
//! (`?tag=a&tag=b` into `tag: Vec<String>`), a missing key as `None` (or the
//! field's serde default), and a single key into a sequence of one. axum's
//! own `Query` (serde_urlencoded) rejects repeated keys, which is what the
//! generated clients send for arrays, hence serde_html_form.

use std::ops::{Deref, DerefMut};

use axum::extract::FromRequestParts;
use axum::http::request::Parts;
use serde::de::DeserializeOwned;

use crate::rejection::Rejection;

/// The query struct of a request; dereferences to it.
///
/// ```
/// use serde::Deserialize;
/// use vantrel::{api, Api, Json, Query};
///
/// /// `?tag=a&tag=b&limit=5`; both keys may be left out.
/// #[derive(Deserialize, Api)]
/// pub struct Filter {
///     #[serde(default)]
///     pub tag: Vec<String>,
///     pub limit: Option<u32>,
/// }
///
/// #[api(get, "/notes")]
/// pub async fn list_notes(filter: Query<Filter>) -> Json<Vec<String>> {
///     let limit = filter.limit.unwrap_or(10) as usize;
///     Json(filter.tag.iter().take(limit).cloned().collect())
/// }
/// ```
#[derive(Debug, Clone, Copy, Default, PartialEq, Eq, Hash)]
pub struct Query<T>(pub T);

impl<T> Query<T> {
    /// The value itself.
    pub fn into_inner(self) -> T {
        self.0
    }
}

impl<T> Deref for Query<T> {
    type Target = T;
    fn deref(&self) -> &T {
        &self.0
    }
}

impl<T> DerefMut for Query<T> {
    fn deref_mut(&mut self) -> &mut T {
        &mut self.0
    }
}

impl<T: DeserializeOwned, S: Send + Sync> FromRequestParts<S> for Query<T> {
    type Rejection = Rejection;

    async fn from_request_parts(parts: &mut Parts, _state: &S) -> Result<Self, Rejection> {
        let query = parts.uri.query().unwrap_or_default();
        serde_html_form::from_str(query)
            .map(Query)
            .map_err(|e| Rejection::invalid_query(format!("the query string does not fit: {e}")))
    }
}
