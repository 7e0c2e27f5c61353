//! Placing orders and following them until they ship.

mod model;

pub use model::*;

use std::collections::BTreeMap;
use std::time::Duration;

use axum::extract::State;
use bookshop_types::{BookId, Money};
use chrono::Utc;
use futures::stream::{self, BoxStream, StreamExt};
use rusqlite::{params, Connection, OptionalExtension, TransactionBehavior};
use rust_decimal::Decimal;
use tokio_stream::wrappers::BroadcastStream;
use uuid::Uuid;
use vantrel::{api, api_router, ApiRouter, Body, Created, Json, Path, Sse};

use crate::db::{self, StorageError};
use crate::error::ShopError;
use crate::state::AppState;

/// Checks stock, reserves the copies and places the order.
///
/// Either every line is reserved or none is.
#[api(post, "/orders")]
pub async fn place_order(State(state): State<AppState>, order: Body<NewOrder>) -> Result<Created<Order>, ShopError> {
    if order.lines.is_empty() {
        return Err(ShopError::invalid("lines", "an order needs at least one line"));
    }
    // Checked arithmetic throughout: a wrapped sum would sell copies for
    // nothing. Books in id order, so that an order with two faults always
    // reports the same one.
    let mut wanted: BTreeMap<BookId, u32> = BTreeMap::new();
    for line in &order.lines {
        let sum = wanted.entry(line.book_id).or_default();
        *sum = sum
            .checked_add(line.quantity)
            .ok_or_else(|| ShopError::invalid("lines", "too many copies of one book"))?;
    }
    let order = order.into_inner();
    // The checks and the writes share one transaction, which a failed check
    // rolls back.
    let placed = state
        .db
        .run(move |conn| {
            let transaction = conn.transaction_with_behavior(TransactionBehavior::Immediate)?;
            let total = reserve(&transaction, &wanted)?;
            let placed = Order {
                id: Uuid::new_v4(),
                status: OrderStatus::Pending,
                lines: order.lines,
                total: total.unwrap_or(Money::new(Decimal::ZERO, bookshop_types::Currency::Eur)),
                shipping: order.shipping,
                placed_at: Utc::now(),
                gift_note: order.gift_note,
            };
            insert_order(&transaction, &placed)?;
            transaction.commit()?;
            Ok::<_, ShopError>(placed)
        })
        .await?;
    tokio::spawn(fulfil(state, placed.id));
    Ok(Created(placed))
}

/// Checks that every book has the copies wanted and takes them from its
/// warehouses (in the warehouses' order); the order's total. Nothing is
/// written unless every check passes.
fn reserve(conn: &Connection, wanted: &BTreeMap<BookId, u32>) -> Result<Option<Money>, ShopError> {
    let mut total: Option<Money> = None;
    let mut takings = Vec::new();
    for (book_id, requested) in wanted {
        let price: Option<(String, String)> = conn
            .query_row(
                "SELECT price_amount, price_currency FROM books WHERE id = ?1",
                [book_id.to_string()],
                |row| Ok((row.get(0)?, row.get(1)?)),
            )
            .optional()?;
        let (amount, currency) = price.ok_or_else(|| ShopError::not_found("book", *book_id))?;
        let price = Money::new(db::decimal(&amount)?, db::from_tag(&currency)?);
        let stock = warehouse_stock(conn, *book_id)?;
        // Saturating: warehouses are given by clients, and their sum must not overflow.
        let available = stock.iter().fold(0u32, |sum, (_, copies)| sum.saturating_add(*copies));
        if available < *requested {
            return Err(ShopError::OutOfStock {
                book_id: *book_id,
                requested: *requested,
                available,
            });
        }
        let too_large = || ShopError::invalid("lines", "the order's total is too large");
        let cost = price.times(*requested).ok_or_else(too_large)?;
        total = Some(match total {
            None => cost,
            Some(sum) if sum.currency != cost.currency => {
                return Err(ShopError::invalid("lines", "all books of an order must share a currency"))
            }
            Some(sum) => sum.plus(cost).ok_or_else(too_large)?,
        });
        let mut remaining = *requested;
        for (warehouse, copies) in stock {
            let taken = remaining.min(copies);
            remaining -= taken;
            takings.push((*book_id, warehouse, copies - taken));
        }
    }
    for (book_id, warehouse, left) in takings {
        conn.execute(
            "UPDATE book_stock SET copies = ?3 WHERE book_id = ?1 AND warehouse = ?2",
            params![book_id.to_string(), warehouse, left],
        )?;
    }
    Ok(total)
}

/// The book's copies per warehouse, in the warehouses' order.
fn warehouse_stock(conn: &Connection, book_id: BookId) -> Result<Vec<(String, u32)>, StorageError> {
    let mut statement =
        conn.prepare("SELECT warehouse, copies FROM book_stock WHERE book_id = ?1 ORDER BY warehouse")?;
    let rows = statement.query_map([book_id.to_string()], |row| Ok((row.get(0)?, row.get(1)?)))?;
    Ok(rows.collect::<Result<_, _>>()?)
}

fn insert_order(conn: &Connection, order: &Order) -> Result<(), StorageError> {
    conn.execute(
        "INSERT INTO orders (id, status, lines, total_amount, total_currency, shipping, placed_at, gift_note) \
         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        params![
            order.id.to_string(),
            serde_json::to_string(&order.status)?,
            serde_json::to_string(&order.lines)?,
            order.total.amount.to_string(),
            db::tag(&order.total.currency)?,
            serde_json::to_string(&order.shipping)?,
            db::time_text(&order.placed_at),
            order.gift_note,
        ],
    )?;
    Ok(())
}

fn load_order(conn: &Connection, id: Uuid) -> Result<Option<Order>, StorageError> {
    let row = conn
        .query_row(
            "SELECT status, lines, total_amount, total_currency, shipping, placed_at, gift_note \
             FROM orders WHERE id = ?1",
            [id.to_string()],
            |row| {
                Ok((
                    row.get::<_, String>(0)?,
                    row.get::<_, String>(1)?,
                    row.get::<_, String>(2)?,
                    row.get::<_, String>(3)?,
                    row.get::<_, String>(4)?,
                    row.get::<_, String>(5)?,
                    row.get::<_, Option<String>>(6)?,
                ))
            },
        )
        .optional()?;
    let Some((status, lines, amount, currency, shipping, placed_at, gift_note)) = row else {
        return Ok(None);
    };
    Ok(Some(Order {
        id,
        status: serde_json::from_str(&status)?,
        lines: serde_json::from_str(&lines)?,
        total: Money::new(db::decimal(&amount)?, db::from_tag(&currency)?),
        shipping: serde_json::from_str(&shipping)?,
        placed_at: db::time(&placed_at)?,
        gift_note,
    }))
}

/// Fetches one order with its current status.
#[api(get, "/orders/{id}")]
pub async fn get_order(State(state): State<AppState>, id: Path<Uuid>) -> Result<Json<Order>, ShopError> {
    let id = *id;
    state
        .db
        .run(move |conn| load_order(conn, id))
        .await?
        .map(Json)
        .ok_or_else(|| ShopError::not_found("order", id))
}

/// Streams the order as server-sent events: first as it is now, then each
/// change of its status, until it ships or is cancelled.
#[api(sse, "/orders/{id}/events")]
pub async fn order_events(
    State(state): State<AppState>,
    id: Path<Uuid>,
) -> Result<Sse<OrderEvent, BoxStream<'static, OrderEvent>>, ShopError> {
    let order_id = *id;
    // Subscribe before taking the snapshot so that no change falls between them.
    let changes = BroadcastStream::new(state.order_events.subscribe());
    let order = state
        .db
        .run(move |conn| load_order(conn, order_id))
        .await?
        .ok_or_else(|| ShopError::not_found("order", order_id))?;
    // A subscriber that lags behind skips the events it missed; the client
    // can always fetch the order again for its current state.
    let changes = changes.filter_map(move |event| async move {
        event.ok().filter(|e| e.order_id() == order_id)
    });
    let events = stream::once(async move { OrderEvent::Snapshot { order } })
        .chain(changes)
        .boxed();
    // The stream ends right after the event that makes the order final,
    // without waiting for another one.
    let events = stream::unfold((events, false), |(mut events, ended)| async move {
        if ended {
            return None;
        }
        let event = events.next().await?;
        let ended = event.status().is_final();
        Some((event, (events, ended)))
    })
    .boxed();
    Ok(Sse::new(events))
}

/// The demo's stand-in for the payment provider and the warehouse: marks a
/// new order paid, then shipped, a few seconds apart.
async fn fulfil(state: AppState, order_id: Uuid) {
    tokio::time::sleep(Duration::from_secs(2)).await;
    set_status(&state, order_id, OrderStatus::Paid { paid_at: Utc::now() }).await;
    tokio::time::sleep(Duration::from_secs(3)).await;
    let tracking_number = order_id.simple().to_string()[..12].to_uppercase();
    let shipped = OrderStatus::Shipped {
        carrier: "DHL".to_owned(),
        tracking_number,
        shipped_at: Utc::now(),
    };
    set_status(&state, order_id, shipped).await;
}

/// Records the order's new status, then tells whoever follows the order.
async fn set_status(state: &AppState, order_id: Uuid, status: OrderStatus) {
    let stored = match serde_json::to_string(&status) {
        Ok(json) => json,
        Err(e) => return eprintln!("order {order_id}: the status cannot be written: {e}"),
    };
    let updated = state
        .db
        .run(move |conn| {
            Ok::<_, StorageError>(conn.execute(
                "UPDATE orders SET status = ?2 WHERE id = ?1",
                params![order_id.to_string(), stored],
            )?)
        })
        .await;
    match updated {
        Ok(0) => return,
        Ok(_) => {}
        Err(e) => return eprintln!("order {order_id}: the status could not be stored: {e}"),
    }
    // Nobody may be following the order; then the event is simply dropped.
    let _ = state.order_events.send(OrderEvent::StatusChanged {
        order_id,
        status,
        at: Utc::now(),
    });
}

#[api_router]
pub fn router() -> ApiRouter<AppState> {
    ApiRouter::new()
        .endpoint(place_order)
        .endpoint(get_order)
        .endpoint(order_events)
}
