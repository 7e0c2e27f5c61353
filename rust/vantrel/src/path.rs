//! `Path<T>`: one route parameter, bound by the handler argument's name.
//!
//! `#[api]` reads the route's parameters once and hands each `Path`
//! argument the value whose parameter has the argument's name, so
//! `fn f(post_id: Path<u32>, id: Path<Uuid>)` on "/users/{id}/posts/{post_id}"
//! binds by name whatever the order. The value arrives percent-decoded and is
//! parsed into `T` (numbers, booleans, strings, UUIDs, unit enum variants,
//! newtypes of those, anything that deserializes from a string).

use std::ops::{Deref, DerefMut};

use axum::extract::{FromRequestParts, RawPathParams};
use axum::http::request::Parts;
use serde::de::DeserializeOwned;

use crate::path_value::PathValue;
use crate::rejection::Rejection;

/// A route parameter's value; dereferences to it.
///
/// The argument's name is the parameter's name:
///
/// ```
/// use vantrel::{api, Json, Path};
///
/// /// One page of a chapter: `GET /books/7/chapters/intro` binds
/// /// `book = 7` and `chapter = "intro"`.
/// #[api(get, "/books/{book}/chapters/{chapter}")]
/// pub async fn chapter(chapter: Path<String>, book: Path<u32>) -> Json<String> {
///     Json(format!("{} of book {}", chapter.as_str(), *book))
/// }
///
/// /// A catch-all takes the rest of the path, slashes included.
/// #[api(get, "/files/{*rest}")]
/// pub async fn file(rest: Path<String>) -> Json<String> {
///     Json(rest.into_inner())
/// }
/// ```
#[derive(Debug, Clone, Copy, Default, PartialEq, Eq, Hash)]
pub struct Path<T>(pub T);

impl<T> Path<T> {
    /// The value itself.
    pub fn into_inner(self) -> T {
        self.0
    }
}

impl<T> Deref for Path<T> {
    type Target = T;
    fn deref(&self) -> &T {
        &self.0
    }
}

impl<T> DerefMut for Path<T> {
    fn deref_mut(&mut self) -> &mut T {
        &mut self.0
    }
}

/// The route parameters of a request, percent-decoded; a value that is not
/// UTF-8 once decoded is a rejection.
pub async fn path_params(parts: &mut Parts) -> Result<RawPathParams, Rejection> {
    RawPathParams::from_request_parts(parts, &())
        .await
        .map_err(|e| Rejection::invalid_path(e.body_text()))
}

/// An argument built from one named route parameter.
pub trait PathArg: Sized {
    /// Parses the parameter called `name`.
    fn from_params(params: &RawPathParams, name: &str) -> Result<Self, Rejection>;
}

impl<T: DeserializeOwned> PathArg for Path<T> {
    fn from_params(params: &RawPathParams, name: &str) -> Result<Self, Rejection> {
        // A catch-all "{*rest}" is captured under "rest".
        let key = name.strip_prefix('*').unwrap_or(name);
        let value = params
            .iter()
            .find_map(|(k, v)| (k == key).then_some(v))
            .ok_or_else(|| Rejection::invalid_path(format!("the route has no parameter `{name}`")))?;
        T::deserialize(PathValue::new(value))
            .map(Path)
            .map_err(|e| Rejection::invalid_path(format!("path parameter `{name}`: {e}")))
    }
}
