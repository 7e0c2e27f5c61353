//! The derives and attributes of the `vantrel` crate.
//!
//! Misuse is reported as a compile error at the offending tokens, with the
//! same wording `vantrel check` uses for the same mistake; the expansions
//! never panic. `cargo expand` shows what each one writes:
//!
//! - `#[api(method, "/route")]` turns `fn name(..)` into a unit value `name`
//!   of its own type, implementing `vantrel::Endpoint` with the method and
//!   route; the function, its body as written, lives inside that
//!   implementation.
//! - `#[derive(ApiError)]` implements `vantrel::ApiError` (each variant's
//!   `#[status(...)]`) and `IntoResponse` (that status and the variant's serde
//!   JSON).
//! - `#[derive(Api)]` and `#[api_router]` mark items for `vantrel` and add
//!   nothing.

#![forbid(unsafe_code)]
#![warn(missing_docs)]

mod api;
mod api_error;
mod route;

use proc_macro::TokenStream;

/// The tokens of generics as written, the where clause included (syn prints
/// it apart from the parameters), for an error that points at both.
fn generics_tokens(generics: &syn::Generics) -> proc_macro2::TokenStream {
    let where_clause = &generics.where_clause;
    quote::quote!(#generics #where_clause)
}

/// Marks an async handler as an endpoint: `#[api(get, "/users/{id}")]`.
/// Methods: get, post, put, patch, delete, sse; an optional `allow_unused`
/// flag follows the route (for an endpoint that no app calls yet, which
/// `vantrel check --unused` would otherwise report).
///
/// Each `Path` argument is named like a route parameter; other arguments are
/// `Query`, `Body`, `Binary` or any extractor of the request's head.
///
/// ```
/// use axum::http::HeaderMap;
/// use serde::{Deserialize, Serialize};
/// use vantrel::{api, Api, ApiError, Json, Path, Query};
///
/// #[derive(Serialize, Api)]
/// pub struct Post {
///     pub id: u64,
///     pub title: String,
/// }
///
/// #[derive(Deserialize, Api)]
/// pub struct Lang {
///     pub lang: Option<String>,
/// }
///
/// #[derive(Serialize, Deserialize, ApiError)]
/// #[serde(tag = "_tag")]
/// pub enum PostError {
///     #[status(404)]
///     NoSuchPost { id: u64 },
/// }
///
/// /// One post, in the language asked for.
/// #[api(get, "/users/{user}/posts/{id}")]
/// pub async fn get_post(
///     user: Path<String>,
///     id: Path<u64>,
///     lang: Query<Lang>,
///     headers: HeaderMap,
/// ) -> Result<Json<Post>, PostError> {
///     let _ = (headers, user);
///     match (*id, lang.lang.as_deref()) {
///         (1, Some("de")) => Ok(Json(Post { id: 1, title: "Hallo".to_owned() })),
///         (1, _) => Ok(Json(Post { id: 1, title: "Hello".to_owned() })),
///         (id, _) => Err(PostError::NoSuchPost { id }),
///     }
/// }
///
/// /// A draft no app calls yet.
/// #[api(delete, "/drafts/{id}", allow_unused)]
/// pub async fn delete_draft(id: Path<u64>) {
///     let _ = id;
/// }
/// ```
#[proc_macro_attribute]
pub fn api(args: TokenStream, item: TokenStream) -> TokenStream {
    api::expand(args.into(), item.into())
        .unwrap_or_else(syn::Error::into_compile_error)
        .into()
}

/// Marks a function that builds an `ApiRouter`, so that `vantrel` follows
/// its `.endpoint`, `.nest` and `.merge` calls. Adds nothing.
///
/// ```
/// use vantrel::{api, api_router, ApiRouter, Json};
///
/// #[api(get, "/ping")]
/// pub async fn ping() -> Json<&'static str> {
///     Json("pong")
/// }
///
/// #[api_router]
/// pub fn v1() -> ApiRouter {
///     ApiRouter::new().endpoint(ping)
/// }
///
/// /// `GET /api/v1/ping`.
/// #[api_router]
/// pub fn app() -> ApiRouter {
///     ApiRouter::new().nest("/api/v1", v1())
/// }
///
/// let router: axum::Router = app().into_router();
/// # drop(router);
/// ```
#[proc_macro_attribute]
pub fn api_router(args: TokenStream, item: TokenStream) -> TokenStream {
    api::expand_router(args.into(), item.into())
        .unwrap_or_else(syn::Error::into_compile_error)
        .into()
}

/// Marks a struct or enum as an API type. Adds nothing; its serde attributes
/// describe its JSON, which the generated client's schema follows.
///
/// ```
/// use serde::{Deserialize, Serialize};
/// use vantrel::Api;
///
/// /// `{"displayName": "Ada", "role": "admin"}`
/// #[derive(Serialize, Deserialize, Api)]
/// #[serde(rename_all = "camelCase")]
/// pub struct Member {
///     pub display_name: String,
///     pub role: Role,
/// }
///
/// #[derive(Serialize, Deserialize, Api)]
/// #[serde(rename_all = "snake_case")]
/// pub enum Role {
///     Admin,
///     ReadOnly,
/// }
/// ```
#[proc_macro_derive(Api)]
pub fn derive_api(item: TokenStream) -> TokenStream {
    api_error::expand_api(item.into())
        .unwrap_or_else(syn::Error::into_compile_error)
        .into()
}

/// Makes an error enum a response: each variant's `#[status(...)]` and its
/// serde JSON as the body. The enum is tagged by `_tag`, which is how the
/// generated client tells the variants apart.
///
/// ```
/// # #[tokio::main(flavor = "current_thread")]
/// # async fn main() {
/// use axum::http::{Request, StatusCode};
/// use serde::{Deserialize, Serialize};
/// use tower::ServiceExt;
/// use vantrel::{api, ApiError, ApiRouter, NoContent, Path};
///
/// #[derive(Serialize, Deserialize, ApiError)]
/// #[serde(tag = "_tag", rename_all_fields = "camelCase")]
/// pub enum SeatError {
///     /// `{"_tag": "SeatTaken", "seatNumber": 12}`, with 409.
///     #[status(409)]
///     SeatTaken { seat_number: u32 },
/// }
///
/// #[api(put, "/seats/{seat}")]
/// pub async fn book_seat(seat: Path<u32>) -> Result<NoContent, SeatError> {
///     Err(SeatError::SeatTaken { seat_number: *seat })
/// }
///
/// let app = ApiRouter::new().endpoint(book_seat).into_router();
/// let request = Request::put("/seats/12").body(axum::body::Body::empty()).unwrap();
/// assert_eq!(app.oneshot(request).await.unwrap().status(), StatusCode::CONFLICT);
/// # }
/// ```
#[proc_macro_derive(ApiError, attributes(status))]
pub fn derive_api_error(item: TokenStream) -> TokenStream {
    api_error::expand(item.into())
        .unwrap_or_else(syn::Error::into_compile_error)
        .into()
}
