//! Typed axum endpoints whose contract `vantrel` reads from the source.
//!
//! A handler is an ordinary `async fn` marked `#[api(method, "/route")]`; the
//! contract's arguments are the request extractors [`Path`] (a catch-all
//! `{*rest}` binds `rest: Path<String>`), [`Query`], [`Body`] and [`Binary`].
//! It may also take any extractor of the request's head (`State`,
//! `HeaderMap`, `Extension`, a type of its own implementing
//! `FromRequestParts`): those are the server's business and stay out of the
//! contract. It returns [`Json`], [`Created`], [`NoContent`], [`Sse`],
//! [`Binary`] or a `Result` of one of them and an enum deriving
//! [`ApiError`](derive@ApiError). Routers are functions marked
//! `#[api_router]` that build an [`ApiRouter`], which takes application state
//! (`with_state`) and middleware (`layer`, `route_layer`) as axum's `Router`
//! does; `into_router()` hands the result to axum.
//!
//! The macros add nothing that the source does not show: `#[api]` keeps the
//! handler's body as written and makes the function's name an [`Endpoint`]
//! carrying its method and route, `#[derive(ApiError)]` maps each variant to
//! its `#[status(...)]` and its serde JSON, and `#[derive(Api)]` and
//! `#[api_router]` only mark their items for `vantrel`.
//!
//! What travels between these handlers and the generated TypeScript clients
//! (path and query encoding, bodies, event streams, errors, and what a
//! request that fails extraction gets back) is written down in the
//! repository's `docs/wire.md`.

mod binary;
mod body;
mod error;
mod path;
mod path_value;
mod query;
mod rejection;
mod response;
mod router;
mod sse;

pub use binary::Binary;
pub use body::Body;
pub use error::ApiError;
pub use path::Path;
pub use query::Query;
pub use rejection::Rejection;
pub use response::{Created, Json, NoContent};
pub use router::{ApiRouter, Endpoint, BODY_LIMIT};
pub use sse::Sse;

pub use vantrel_macros::{api, api_router, Api, ApiError};

/// What the macros' expansions name. Not part of the public interface.
#[doc(hidden)]
pub mod __private {
    pub use crate::error::{error_response, status};
    pub use crate::path::{path_params, PathArg};
    pub use axum::extract::{FromRequest, FromRequestParts, Request, State};
    pub use axum::http::StatusCode;
    pub use axum::response::{IntoResponse, Response};
    pub use axum::routing::{on, MethodFilter, MethodRouter};
}
