#![allow(unused)]

use vantrel::{api, Binary, Body, Path, Query};

#[derive(serde::Deserialize)]
struct Q {}

#[api(get, "/users/{id}")]
async fn destructured_path(Path(id): Path<u32>) {}

#[api(get, "/x")]
async fn wildcard_query(_: Query<Q>) {}

#[api(get, "/x")]
async fn primitive(id: u32) {}

#[api(get, "/x")]
async fn reference(q: &Query<Q>) {}

#[api(get, "/x")]
async fn extractor_without_type(q: Query) {}

#[api(post, "/x")]
async fn json_body(body: axum::Json<Q>) {}

#[api(post, "/x")]
async fn text_body(body: String) {}

#[api(get, "/x")]
async fn two_queries(a: Query<Q>, b: Query<Q>) {}

#[api(post, "/x")]
async fn two_bodies(a: Body<Q>, b: Binary<bytes::Bytes>) {}

#[api(get, "/x")]
async fn body_on_get(b: Body<Q>) {}

#[api(delete, "/x")]
async fn body_on_delete(b: Binary<bytes::Bytes>) {}

fn main() {}
