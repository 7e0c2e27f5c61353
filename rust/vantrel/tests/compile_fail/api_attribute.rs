#![allow(unused)]

use vantrel::{api, Json, Path};

#[api]
async fn no_arguments() {}

#[api(GET, "/x")]
async fn upper_case_method() {}

#[api(get, users)]
async fn route_not_a_string() {}

#[api(get, "users")]
async fn route_without_slash() {}

#[api(get, "/x", deprecated)]
async fn unknown_flag() {}

#[api(get, "/x")]
fn not_async() -> Json<u8> {
    Json(1)
}

#[api(get, "/x")]
async fn generic<T>() {}

#[api(get, "/x")]
async fn where_clause() where u8: Copy {}

#[api(get, "/users/{id}")]
async fn route_param_without_path(user_id: Path<u32>) {}

#[api(get, "/users")]
async fn path_without_route_param(id: Path<u32>) {}

#[api(get, "/files/{*rest}")]
async fn catch_all_without_path(path: Path<String>) {}

#[api(get, "/users/{id}")]
async fn two_paths_for_one_param(id: Path<u32>, mut id: Path<u64>) {}

fn main() {}
