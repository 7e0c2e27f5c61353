//! `Sse<T, S>`: a server-sent event stream of `T`s.
//!
//! The response is 200 `text/event-stream`; every item of the stream becomes
//! one event whose only field is `data:` holding the item's JSON on one line
//! (serde_json writes no line breaks). The response ends when the stream
//! ends. An item that serde cannot write breaks the connection off, so that
//! the client sees a failed stream rather than a silently shorter one.

use std::marker::PhantomData;

use axum::response::sse::{Event, Sse as AxumSse};
use axum::response::{IntoResponse, Response};
use futures_util::{Stream, StreamExt};
use serde::Serialize;

/// An event stream whose items are `T`s, produced by the stream `S`.
///
/// ```
/// use futures_util::stream::{self, BoxStream, StreamExt};
/// use vantrel::{api, Sse};
///
/// /// Counts to three, one event each, and ends.
/// #[api(sse, "/count")]
/// pub async fn count() -> Sse<u32, BoxStream<'static, u32>> {
///     Sse::new(stream::iter(1..=3).boxed())
/// }
/// ```
pub struct Sse<T, S> {
    stream: S,
    item: PhantomData<fn() -> T>,
}

impl<T, S> Sse<T, S>
where
    S: Stream<Item = T>,
{
    /// The event stream of `stream`'s items.
    pub fn new(stream: S) -> Self {
        Self {
            stream,
            item: PhantomData,
        }
    }
}

impl<T, S> IntoResponse for Sse<T, S>
where
    T: Serialize,
    S: Stream<Item = T> + Send + 'static,
{
    fn into_response(self) -> Response {
        AxumSse::new(self.stream.map(|item| Event::default().json_data(item))).into_response()
    }
}
