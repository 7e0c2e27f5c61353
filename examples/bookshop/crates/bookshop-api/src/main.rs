//! The bookshop's HTTP API server.
//!
//! Handlers live next to their types in `catalog` and `orders`; the routers
//! below put them together: `/health` at the top, everything else under the
//! version prefix `/api/v1`. Their state (`AppState`: the SQLite database and
//! the feed of order changes) and the layers every request passes through
//! are added in `main`.

mod catalog;
mod db;
mod error;
mod health;
mod orders;
mod pages;
mod state;

use std::path::PathBuf;
use std::time::Duration;

use axum::http::StatusCode;
use tower_http::limit::RequestBodyLimitLayer;
use tower_http::timeout::TimeoutLayer;
use vantrel::{api_router, ApiRouter};

use crate::db::Db;
use crate::state::AppState;

/// How long a request may take, from its first byte to the response's
/// head, before it is answered 408: a client that sends slowly, or never
/// finishes its body, cannot hold the server's resources for longer. An
/// event stream runs on once its head has gone out.
const REQUEST_TIMEOUT: Duration = Duration::from_secs(10);

/// The largest request body any route reads. The crate's extractors already
/// refuse a body over `vantrel::BODY_LIMIT` with the 413 that clients know
/// how to read; this layer is the hard stop on every route, with or without
/// a body extractor: a body declared longer is answered 413 before any of
/// it is read, and one that turns out longer is cut off there.
const REQUEST_BODY_LIMIT: usize = 2 * vantrel::BODY_LIMIT;

/// Every route the server answers.
#[api_router]
pub fn app() -> ApiRouter<AppState> {
    ApiRouter::new()
        .endpoint(health::health)
        .nest("/api/v1", api_v1())
}

/// Version 1 of the public API.
#[api_router]
fn api_v1() -> ApiRouter<AppState> {
    ApiRouter::new()
        .merge(catalog::router())
        .merge(orders::router())
        .endpoint(pages::get_page)
}

#[tokio::main]
async fn main() {
    if let Err(message) = serve().await {
        eprintln!("bookshop: {message}");
        std::process::exit(1);
    }
}

async fn serve() -> Result<(), String> {
    let addr = std::env::var("BOOKSHOP_ADDR").unwrap_or_else(|_| "127.0.0.1:3000".to_owned());
    let db_path = PathBuf::from(std::env::var_os("BOOKSHOP_DB").unwrap_or_else(|| "bookshop.sqlite3".into()));
    // Migrations run before the first request can arrive.
    let db = Db::open(&db_path).map_err(|e| format!("cannot open the database {}: {e}", db_path.display()))?;
    let router = app()
        .layer(RequestBodyLimitLayer::new(REQUEST_BODY_LIMIT))
        .layer(TimeoutLayer::with_status_code(StatusCode::REQUEST_TIMEOUT, REQUEST_TIMEOUT))
        .with_state::<()>(AppState::new(db))
        .into_router();
    let listener = tokio::net::TcpListener::bind(&addr)
        .await
        .map_err(|e| format!("cannot listen on {addr}: {e}"))?;
    // The bound address, so that port 0 (any free port) prints the real one.
    let addr = listener.local_addr().map_err(|e| format!("no local address: {e}"))?;
    println!("bookshop listening on http://{addr}");
    axum::serve(listener, router).await.map_err(|e| format!("serving failed: {e}"))
}
