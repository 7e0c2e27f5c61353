//! Authors of the books in the catalogue.

use std::collections::HashMap;

use axum::extract::State;
use bookshop_types::BookId;
use rusqlite::{Connection, OptionalExtension};
use serde::{Deserialize, Serialize};
use uuid::Uuid;
use vantrel::{api, api_router, Api, ApiRouter, Json, Path};

use crate::db::{self, StorageError};
use crate::error::ShopError;
use crate::state::AppState;

/// Someone who wrote at least one book in the catalogue.
#[derive(Clone, Debug, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct Author {
    pub id: Uuid,
    pub name: String,
    /// A short biography in Markdown. Records imported before 2023 call it `bio`.
    #[serde(alias = "bio")]
    pub biography: Option<String>,
    /// Links to the author's pages, keyed by site (`"website"`, `"wikipedia"`).
    #[serde(default)]
    pub links: HashMap<String, String>,
    /// Extra data from the publisher's feed, passed through unchanged.
    pub publisher_data: serde_json::Value,
    /// The author's books in the catalogue, oldest first.
    pub book_ids: Vec<BookId>,
}

/// Fetches one author with the ids of their books.
#[api(get, "/authors/{id}")]
pub async fn get_author(State(state): State<AppState>, id: Path<Uuid>) -> Result<Json<Author>, ShopError> {
    let id = *id;
    state
        .db
        .run(move |conn| load_author(conn, id))
        .await?
        .map(Json)
        .ok_or_else(|| ShopError::not_found("author", id))
}

/// Whether the author is in the catalogue.
pub fn author_exists(conn: &Connection, id: Uuid) -> Result<bool, StorageError> {
    let found = conn
        .query_row("SELECT 1 FROM authors WHERE id = ?1", [id.to_string()], |_| Ok(()))
        .optional()?;
    Ok(found.is_some())
}

fn load_author(conn: &Connection, id: Uuid) -> Result<Option<Author>, StorageError> {
    let row = conn
        .query_row(
            "SELECT name, biography, links, publisher_data FROM authors WHERE id = ?1",
            [id.to_string()],
            |row| Ok((row.get::<_, String>(0)?, row.get(1)?, row.get::<_, String>(2)?, row.get::<_, String>(3)?)),
        )
        .optional()?;
    let Some((name, biography, links, publisher_data)) = row else {
        return Ok(None);
    };
    Ok(Some(Author {
        id,
        name,
        biography,
        links: serde_json::from_str(&links)?,
        publisher_data: serde_json::from_str(&publisher_data)?,
        book_ids: book_ids(conn, id)?,
    }))
}

/// The ids of the author's books, oldest first (by id among books published
/// at the same moment). Sorted here rather than by SQLite, which would
/// compare the times as text.
fn book_ids(conn: &Connection, author_id: Uuid) -> Result<Vec<BookId>, StorageError> {
    let mut statement = conn.prepare("SELECT id, published_at FROM books WHERE author_id = ?1")?;
    let rows = statement.query_map([author_id.to_string()], |row| {
        Ok((row.get::<_, String>(0)?, row.get::<_, String>(1)?))
    })?;
    let mut books = Vec::new();
    for row in rows {
        let (id, published_at) = row?;
        books.push((db::time(&published_at)?, db::uuid(&id)?));
    }
    books.sort();
    Ok(books.into_iter().map(|(_, id)| id).collect())
}

#[api_router]
pub fn router() -> ApiRouter<AppState> {
    ApiRouter::new().endpoint(get_author)
}
