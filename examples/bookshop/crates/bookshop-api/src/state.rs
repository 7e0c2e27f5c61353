//! What every handler may reach: the database, the feed of order changes
//! and the moment the server started. Handed to the routers once, in
//! `main`, with `ApiRouter::with_state`.

use std::time::Instant;

use tokio::sync::broadcast;

use crate::db::Db;
use crate::orders::OrderEvent;

/// How many order events a slow subscriber may fall behind before it misses some.
const EVENT_BACKLOG: usize = 256;

#[derive(Clone)]
pub struct AppState {
    pub db: Db,
    /// Changes of orders' statuses, for the clients following them. Live
    /// news only: an order's status itself is kept in the database.
    pub order_events: broadcast::Sender<OrderEvent>,
    pub started_at: Instant,
}

impl AppState {
    pub fn new(db: Db) -> Self {
        let (order_events, _) = broadcast::channel(EVENT_BACKLOG);
        Self {
            db,
            order_events,
            started_at: Instant::now(),
        }
    }
}
