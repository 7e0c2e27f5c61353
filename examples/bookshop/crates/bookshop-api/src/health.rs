//! Liveness endpoint for load balancers and the storefront's start-up check.

use axum::extract::State;
use serde::Serialize;
use vantrel::{api, Api, Json};

use crate::state::AppState;

/// The server's version and how long it has been running.
#[derive(Debug, Serialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct Health {
    pub version: String,
    pub uptime_seconds: u32,
}

/// Reports that the server is up.
#[api(get, "/health")]
pub async fn health(State(state): State<AppState>) -> Json<Health> {
    Json(Health {
        version: env!("CARGO_PKG_VERSION").to_owned(),
        uptime_seconds: state.started_at.elapsed().as_secs().try_into().unwrap_or(u32::MAX),
    })
}
