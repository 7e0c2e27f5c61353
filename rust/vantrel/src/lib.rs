//! Typed axum endpoints whose contract `vantrel` reads from the source.
//!
//! vantrel is a command-line tool that reads the Rust sources of an HTTP API
//! server (it never compiles them) and generates a TypeScript client for
//! Effect: one schema per type and one function per endpoint. This crate is
//! what such a server is written with. A handler is an ordinary `async fn`
//! marked [`#[api(method, "/route")]`](macro@api); the contract's arguments
//! are the request extractors [`Path`] (a catch-all `{*rest}` binds
//! `rest: Path<String>`), [`Query`], [`Body`] and [`Binary`]. It may also take
//! any extractor of the request's head (`State`, `HeaderMap`, `Extension`, a
//! type of its own implementing `FromRequestParts`): those are the server's
//! business and stay out of the contract. It returns [`Json`], [`Created`],
//! [`NoContent`], [`Sse`], [`Binary`] or a `Result` of one of them and an
//! enum deriving [`ApiError`](derive@ApiError). Routers are functions marked
//! [`#[api_router]`](macro@api_router) that build an [`ApiRouter`], which
//! takes application state (`with_state`) and middleware (`layer`,
//! `route_layer`) as axum's `Router` does; `into_router()` hands the result
//! to axum.
//!
//! The macros add nothing that the source does not show: `#[api]` keeps the
//! handler's body as written and makes the function's name an [`Endpoint`]
//! carrying its method and route, `#[derive(ApiError)]` maps each variant to
//! its `#[status(...)]` and its serde JSON, and `#[derive(Api)]` and
//! `#[api_router]` only mark their items for `vantrel`.
//!
//! # A server
//!
//! Notes kept in the application state, one endpoint to read a note and one
//! to add one, and a layer that stamps every response; the request goes
//! through the router in process here, where a server would hand
//! `into_router()` to `axum::serve`.
//!
//! ```
//! use std::sync::{Arc, Mutex};
//!
//! use axum::extract::State;
//! use axum::http::{HeaderValue, Request, StatusCode};
//! use serde::{Deserialize, Serialize};
//! use tower::ServiceExt;
//! use vantrel::{api, api_router, Api, ApiError, ApiRouter, Body, Created, Json, Path};
//!
//! /// A note, as clients see it.
//! #[derive(Clone, Serialize, Deserialize, Api)]
//! pub struct Note {
//!     pub id: u32,
//!     pub text: String,
//! }
//!
//! /// A note to add.
//! #[derive(Deserialize, Api)]
//! pub struct NewNote {
//!     pub text: String,
//! }
//!
//! /// Why a note could not be read.
//! #[derive(Serialize, Deserialize, ApiError)]
//! #[serde(tag = "_tag")]
//! pub enum NoteError {
//!     #[status(404)]
//!     NoSuchNote { id: u32 },
//! }
//!
//! type Notes = Arc<Mutex<Vec<Note>>>;
//!
//! /// One note by id.
//! #[api(get, "/notes/{id}")]
//! pub async fn get_note(State(notes): State<Notes>, id: Path<u32>) -> Result<Json<Note>, NoteError> {
//!     let notes = notes.lock().unwrap_or_else(|poisoned| poisoned.into_inner());
//!     let note = notes.iter().find(|n| n.id == *id).cloned();
//!     note.map(Json).ok_or(NoteError::NoSuchNote { id: *id })
//! }
//!
//! /// Adds a note.
//! #[api(post, "/notes")]
//! pub async fn add_note(State(notes): State<Notes>, body: Body<NewNote>) -> Created<Note> {
//!     let mut notes = notes.lock().unwrap_or_else(|poisoned| poisoned.into_inner());
//!     let note = Note { id: notes.len() as u32 + 1, text: body.into_inner().text };
//!     notes.push(note.clone());
//!     Created(note)
//! }
//!
//! #[api_router]
//! pub fn routes() -> ApiRouter<Notes> {
//!     ApiRouter::new()
//!         .endpoint(get_note)
//!         .endpoint(add_note)
//!         .layer(axum::middleware::map_response(|mut response: axum::response::Response| async {
//!             response.headers_mut().insert("x-served-by", HeaderValue::from_static("notes"));
//!             response
//!         }))
//! }
//!
//! # #[tokio::main(flavor = "current_thread")]
//! # async fn main() {
//! let notes = Notes::default();
//! let app = routes().with_state::<()>(notes).into_router();
//! let request = Request::post("/notes")
//!     .header("content-type", "application/json")
//!     .body(axum::body::Body::from(r#"{"text":"milk"}"#))
//!     .unwrap();
//! let response = app.clone().oneshot(request).await.unwrap();
//! assert_eq!(response.status(), StatusCode::CREATED);
//! assert_eq!(response.headers()["x-served-by"], "notes");
//!
//! let missing = Request::get("/notes/7").body(axum::body::Body::empty()).unwrap();
//! assert_eq!(app.oneshot(missing).await.unwrap().status(), StatusCode::NOT_FOUND);
//! # }
//! ```
//!
//! The rest of this page is the wire agreement: what travels between these
//! handlers and the generated TypeScript clients (path and query encoding,
//! bodies, event streams, errors, and what a request that fails extraction
//! gets back).
//!
#![doc = include_str!("../wire.md")]
#![forbid(unsafe_code)]
#![warn(missing_docs)]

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

#[doc(inline)]
pub use vantrel_macros::{api, api_router, Api, ApiError};

/// The README's example, compiled as a doc test so that it stays true.
#[cfg(doctest)]
#[doc = include_str!("../README.md")]
pub struct ReadmeDoctests;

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
