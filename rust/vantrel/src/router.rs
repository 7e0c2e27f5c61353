//! `ApiRouter`: endpoints, nested and merged routers, and the axum router
//! they become.

use axum::routing::MethodRouter;
use axum::Router;

/// The largest request body, JSON or binary, that `Body` and `Binary` read:
/// 8 MiB. A longer body is rejected with 413 (axum's own `DefaultBodyLimit`
/// does not change it).
pub const BODY_LIMIT: usize = 8 * 1024 * 1024;

/// A handler marked `#[api(method, "/route")]`: the macro turns the
/// function's name into a value of a type implementing this.
pub trait Endpoint {
    /// The route as written in `#[api]`, such as "/users/{id}".
    fn route(&self) -> &'static str;
    /// The handler, on the method written in `#[api]`.
    fn into_method_router(self) -> MethodRouter;
}

/// A set of endpoints under routes; the routers marked `#[api_router]` build these.
#[derive(Debug, Default)]
#[must_use]
pub struct ApiRouter {
    router: Router,
}

impl ApiRouter {
    /// A router without routes.
    pub fn new() -> Self {
        Self { router: Router::new() }
    }

    /// Adds an endpoint at its route; endpoints may share a route with different methods.
    pub fn endpoint<E: Endpoint>(self, endpoint: E) -> Self {
        let route = axum_route(endpoint.route());
        Self {
            router: self.router.route(&route, endpoint.into_method_router()),
        }
    }

    /// Mounts every route of `router` under the prefix `path` (such as "/api/v1").
    pub fn nest(self, path: &str, router: ApiRouter) -> Self {
        Self {
            router: self.router.nest(path, router.router),
        }
    }

    /// Adds every route of `router` at its own route.
    pub fn merge(self, router: ApiRouter) -> Self {
        Self {
            router: self.router.merge(router.router),
        }
    }

    /// The axum router to serve.
    pub fn into_router(self) -> Router {
        self.router
    }
}

/// A route template in axum's syntax: "{name}" and "{*name}" stay, while a
/// segment written ":name" or "*name" becomes "{name}" or "{*name}".
pub(crate) fn axum_route(route: &str) -> String {
    route
        .split('/')
        .map(|segment| {
            if let Some(name) = segment.strip_prefix(':').filter(|n| !n.is_empty()) {
                format!("{{{name}}}")
            } else if let Some(name) = segment.strip_prefix('*').filter(|n| !n.is_empty()) {
                format!("{{*{name}}}")
            } else {
                segment.to_owned()
            }
        })
        .collect::<Vec<_>>()
        .join("/")
}

#[cfg(test)]
mod tests {
    use super::axum_route;

    #[test]
    fn colon_and_star_segments_become_braces() {
        for (route, expected) in [
            ("/users/{id}", "/users/{id}"),
            ("/users/:id/posts/:post_id", "/users/{id}/posts/{post_id}"),
            ("/files/*rest", "/files/{*rest}"),
            ("/files/{*rest}", "/files/{*rest}"),
            ("/", "/"),
            ("/a:b", "/a:b"),
        ] {
            assert_eq!(axum_route(route), expected, "{route}");
        }
    }
}
