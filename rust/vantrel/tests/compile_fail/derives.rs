#![allow(unused)]

use vantrel::{api_router, Api, ApiError, ApiRouter};

#[derive(serde::Serialize, ApiError)]
struct NotAnEnum;

#[derive(serde::Serialize, ApiError)]
enum MissingStatus {
    #[serde(rename = "x")]
    A,
}

#[derive(serde::Serialize, ApiError)]
enum OutOfRange {
    #[status(399)]
    A,
}

#[derive(serde::Serialize, ApiError)]
enum NotACode {
    #[status("404")]
    A,
}

#[derive(serde::Serialize, ApiError)]
enum Generic<T> {
    #[status(404)]
    A(T),
}

#[derive(Api)]
struct ConstParameter<T, const N: usize>([T; N]);

#[api_router(v1)]
fn router() -> ApiRouter {
    ApiRouter::new()
}

fn main() {}
