//! `ApiRouter`: endpoints, nested and merged routers, application state,
//! middleware, and the axum router they become.

use std::convert::Infallible;

use axum::extract::Request;
use axum::response::IntoResponse;
use axum::routing::{MethodRouter, Route};
use axum::Router;
use tower_layer::Layer;
use tower_service::Service;

/// The largest request body, JSON or binary, that `Body` and `Binary` read:
/// 8 MiB. A longer body is rejected with 413 (axum's own `DefaultBodyLimit`
/// does not change it).
pub const BODY_LIMIT: usize = 8 * 1024 * 1024;

/// A handler marked `#[api(method, "/route")]`: the macro turns the
/// function's name into a value of a type implementing this for every state
/// `S` its extractors accept (any state when it takes none, such as
/// `State<T>` or `Extension<T>`).
///
/// ```
/// use vantrel::{api, Endpoint, NoContent};
///
/// #[api(post, "/jobs/{id}/cancel")]
/// pub async fn cancel_job(id: vantrel::Path<u64>) -> NoContent {
///     let _ = id;
///     NoContent
/// }
///
/// assert_eq!(Endpoint::<()>::route(&cancel_job), "/jobs/{id}/cancel");
/// ```
pub trait Endpoint<S = ()> {
    /// The route as written in `#[api]`, such as "/users/{id}".
    fn route(&self) -> &'static str;
    /// The handler, on the method written in `#[api]`.
    fn into_method_router(self) -> MethodRouter<S>;
}

/// A set of endpoints under routes, sharing the application state `S`; the
/// routers marked `#[api_router]` build these.
///
/// State, layers and the rest of axum are the server's business: vantrel
/// reads only the endpoints, `nest` and `merge` of a router, so
/// `with_state`, `layer` and `route_layer` change nothing in the generated
/// client.
///
/// ```
/// use std::time::Duration;
///
/// use axum::extract::State;
/// use axum::http::HeaderMap;
/// use vantrel::{api, api_router, ApiRouter, Json};
///
/// #[derive(Clone)]
/// pub struct Config {
///     pub motd: &'static str,
/// }
///
/// /// The message of the day; the request's headers are the server's business.
/// #[api(get, "/motd")]
/// pub async fn motd(State(config): State<Config>, headers: HeaderMap) -> Json<String> {
///     let _ = headers.get("x-request-id");
///     Json(config.motd.to_owned())
/// }
///
/// #[api(get, "/health")]
/// pub async fn health() -> Json<bool> {
///     Json(true)
/// }
///
/// #[api_router]
/// pub fn v1() -> ApiRouter<Config> {
///     ApiRouter::new().endpoint(motd)
/// }
///
/// #[api_router]
/// pub fn app() -> ApiRouter<Config> {
///     ApiRouter::new()
///         .endpoint(health)
///         .nest("/api/v1", v1())
///         .layer(axum::middleware::from_fn(|request, next: axum::middleware::Next| async move {
///             // Every request gets at most ten seconds.
///             match tokio::time::timeout(Duration::from_secs(10), next.run(request)).await {
///                 Ok(response) => response,
///                 Err(_) => axum::http::StatusCode::REQUEST_TIMEOUT.into_response(),
///             }
///         }))
/// }
///
/// # use axum::response::IntoResponse;
/// let router: axum::Router = app().with_state(Config { motd: "hello" }).into_router();
/// # drop(router);
/// ```
#[derive(Debug)]
#[must_use]
pub struct ApiRouter<S = ()> {
    router: Router<S>,
}

impl<S: Clone + Send + Sync + 'static> Default for ApiRouter<S> {
    fn default() -> Self {
        Self::new()
    }
}

impl<S: Clone + Send + Sync + 'static> ApiRouter<S> {
    /// A router without routes.
    pub fn new() -> Self {
        Self { router: Router::new() }
    }

    /// Adds an endpoint at its route; endpoints may share a route with different methods.
    pub fn endpoint<E: Endpoint<S>>(self, endpoint: E) -> Self {
        let route = axum_route(endpoint.route());
        Self {
            router: self.router.route(&route, endpoint.into_method_router()),
        }
    }

    /// Mounts every route of `router` under the prefix `path` (such as "/api/v1").
    pub fn nest(self, path: &str, router: ApiRouter<S>) -> Self {
        Self {
            router: self.router.nest(path, router.router),
        }
    }

    /// Adds every route of `router` at its own route.
    pub fn merge(self, router: ApiRouter<S>) -> Self {
        Self {
            router: self.router.merge(router.router),
        }
    }

    /// Hands the routes their state, as axum's `Router::with_state` does; the
    /// result needs no state, or another one, `S2`, still to be given.
    pub fn with_state<S2>(self, state: S) -> ApiRouter<S2> {
        ApiRouter {
            router: self.router.with_state(state),
        }
    }

    /// Wraps every route added so far in `layer` (tracing, timeouts, CORS,
    /// compression...), as axum's `Router::layer` does.
    pub fn layer<L>(self, layer: L) -> Self
    where
        L: Layer<Route> + Clone + Send + Sync + 'static,
        L::Service: Service<Request> + Clone + Send + Sync + 'static,
        <L::Service as Service<Request>>::Response: IntoResponse + 'static,
        <L::Service as Service<Request>>::Error: Into<Infallible> + 'static,
        <L::Service as Service<Request>>::Future: Send + 'static,
    {
        Self {
            router: self.router.layer(layer),
        }
    }

    /// Wraps the routes added so far in `layer` only when one of them
    /// matches (authorisation that answers 401 rather than 404), as axum's
    /// `Router::route_layer` does.
    pub fn route_layer<L>(self, layer: L) -> Self
    where
        L: Layer<Route> + Clone + Send + Sync + 'static,
        L::Service: Service<Request> + Clone + Send + Sync + 'static,
        <L::Service as Service<Request>>::Response: IntoResponse + 'static,
        <L::Service as Service<Request>>::Error: Into<Infallible> + 'static,
        <L::Service as Service<Request>>::Future: Send + 'static,
    {
        Self {
            router: self.router.route_layer(layer),
        }
    }

    /// The axum router to serve (after `with_state`, when `S` is not `()`).
    pub fn into_router(self) -> Router<S> {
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
