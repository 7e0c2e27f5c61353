//! Books: browsing, reading one, and the back-office operations on them.

use std::collections::{BTreeMap, HashMap};

use axum::extract::State;
use bookshop_types::{BookId, Genre, Isbn, Money};
use chrono::{DateTime, Utc};
use rusqlite::{params, Connection, OptionalExtension, TransactionBehavior};
use rust_decimal::Decimal;
use serde::{Deserialize, Serialize};
use uuid::Uuid;
use vantrel::{api, api_router, Api, ApiRouter, Body, Created, Json, NoContent, Path, Query};

use crate::catalog::authors::author_exists;
use crate::db::{self, StorageError};
use crate::error::ShopError;
use crate::state::AppState;

/// Page size when the query does not ask for one.
const DEFAULT_LIMIT: u32 = 20;
/// The largest page a client may ask for.
const MAX_LIMIT: u32 = 100;

/// A book in the catalogue.
#[derive(Clone, Debug, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct Book {
    pub id: BookId,
    pub isbn: Isbn,
    pub title: String,
    /// The subtitle, for editions that have one.
    pub subtitle: Option<String>,
    pub author_id: Uuid,
    pub genre: Genre,
    pub price: Money,
    pub page_count: u16,
    /// Copies on hand, keyed by warehouse code (`"ber-1"`, `"lon-2"`).
    pub stock: BTreeMap<String, u32>,
    #[serde(rename = "published")]
    pub published_at: DateTime<Utc>,
    /// Mean reader rating from 1 to 5; absent until someone has rated the book.
    #[serde(default, skip_serializing_if = "Option::is_none")]
    pub average_rating: Option<f32>,
}

impl Book {
    pub fn copies_in_stock(&self) -> u32 {
        // Saturating: warehouses are given by clients, and their sum must not
        // overflow (a panic would fail every listing that meets the book).
        self.stock.values().fold(0u32, |sum, copies| sum.saturating_add(*copies))
    }

    fn summary(&self) -> BookSummary {
        BookSummary {
            id: self.id,
            title: self.title.clone(),
            genre: self.genre,
            price: self.price,
            in_stock: self.copies_in_stock() > 0,
        }
    }
}

/// What a listing shows of a book.
#[derive(Clone, Debug, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct BookSummary {
    pub id: BookId,
    pub title: String,
    pub genre: Genre,
    pub price: Money,
    pub in_stock: bool,
}

/// One page of a book listing.
#[derive(Debug, Serialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct BookPage {
    pub items: Vec<BookSummary>,
    /// How many books match the query across all pages.
    pub total: u32,
    /// Pass this as `cursor` to fetch the next page; absent on the last page.
    #[serde(skip_serializing_if = "Option::is_none")]
    pub next_cursor: Option<String>,
}

/// Filters for [`list_books`], read from the query string.
#[derive(Debug, Default, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct BookQuery {
    /// Case-insensitive words to find in the title.
    #[serde(rename = "q")]
    pub search: Option<String>,
    pub author_id: Option<Uuid>,
    /// Only books at or below this price, in the book's own currency.
    pub max_price: Option<Decimal>,
    pub published_after: Option<DateTime<Utc>>,
    /// Leave out books with no copy on hand.
    #[serde(default)]
    pub in_stock_only: bool,
    #[serde(default)]
    pub limit: Option<u32>,
    /// The `nextCursor` of the previous page.
    #[serde(default)]
    pub cursor: Option<String>,
}

/// A book to add to the catalogue.
#[derive(Debug, Deserialize, Api)]
#[serde(rename_all = "camelCase", deny_unknown_fields)]
pub struct NewBook {
    pub isbn: Isbn,
    pub title: String,
    #[serde(default)]
    pub subtitle: Option<String>,
    pub author_id: Uuid,
    pub genre: Genre,
    pub price: Money,
    pub page_count: u16,
    pub published_at: DateTime<Utc>,
    /// Initial copies per warehouse; none when left out.
    #[serde(default)]
    pub stock: BTreeMap<String, u32>,
}

/// Changes to a book; fields left out stay as they are.
#[derive(Debug, Default, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase", deny_unknown_fields)]
pub struct BookPatch {
    #[serde(default, skip_serializing_if = "Option::is_none")]
    pub title: Option<String>,
    #[serde(default, skip_serializing_if = "Option::is_none")]
    pub price: Option<Money>,
    /// Replaces the whole stock map.
    #[serde(default, skip_serializing_if = "Option::is_none")]
    pub stock: Option<BTreeMap<String, u32>>,
}

/// Lists books, newest first, matching the filters of the query string.
#[api(get, "/books")]
pub async fn list_books(State(state): State<AppState>, query: Query<BookQuery>) -> Result<Json<BookPage>, ShopError> {
    let limit = query.limit.unwrap_or(DEFAULT_LIMIT);
    if limit == 0 || limit > MAX_LIMIT {
        return Err(ShopError::invalid("limit", format!("must be between 1 and {MAX_LIMIT}")));
    }
    let offset: usize = match &query.cursor {
        Some(cursor) => cursor
            .parse()
            .map_err(|_| ShopError::invalid("cursor", "not a cursor from a previous page"))?,
        None => 0,
    };
    let search = query.search.as_deref().map(str::to_lowercase);

    // The author is picked out by SQLite; the other filters compare
    // decimals, times and Unicode case, which are Rust's to get right.
    let author_id = query.author_id;
    let books = state.db.run(move |conn| load_books(conn, BY_AUTHOR, author_id.map(|id| id.to_string()))).await?;
    let mut matching: Vec<&Book> = books
        .iter()
        .filter(|book| {
            search.as_deref().is_none_or(|s| book.title.to_lowercase().contains(s))
                && query.max_price.is_none_or(|max| book.price.amount <= max)
                && query.published_after.is_none_or(|after| book.published_at > after)
                && (!query.in_stock_only || book.copies_in_stock() > 0)
        })
        .collect();
    matching.sort_by(|a, b| b.published_at.cmp(&a.published_at).then(a.id.cmp(&b.id)));

    let end = offset.saturating_add(limit as usize).min(matching.len());
    Ok(Json(BookPage {
        items: matching.get(offset..end).unwrap_or_default().iter().map(|b| b.summary()).collect(),
        total: u32::try_from(matching.len()).unwrap_or(u32::MAX),
        next_cursor: (end < matching.len()).then(|| end.to_string()),
    }))
}

/// Fetches one book.
#[api(get, "/books/{id}")]
pub async fn get_book(State(state): State<AppState>, id: Path<BookId>) -> Result<Json<Book>, ShopError> {
    let id = *id;
    state
        .db
        .run(move |conn| load_book(conn, id))
        .await?
        .map(Json)
        .ok_or_else(|| ShopError::not_found("book", id))
}

/// Adds a book to the catalogue.
#[api(post, "/books")]
pub async fn create_book(State(state): State<AppState>, body: Body<NewBook>) -> Result<Created<Book>, ShopError> {
    if body.title.trim().is_empty() {
        return Err(ShopError::invalid("title", "must not be empty"));
    }
    let body = body.into_inner();
    let book = Book {
        id: Uuid::new_v4(),
        title: body.title.trim().to_owned(),
        isbn: body.isbn,
        subtitle: body.subtitle,
        author_id: body.author_id,
        genre: body.genre,
        price: body.price,
        page_count: body.page_count,
        stock: body.stock,
        published_at: body.published_at,
        average_rating: None,
    };
    let stored = book.clone();
    state
        .db
        .run(move |conn| {
            let transaction = conn.transaction_with_behavior(TransactionBehavior::Immediate)?;
            if !author_exists(&transaction, stored.author_id)? {
                return Err(ShopError::not_found("author", stored.author_id));
            }
            let existing: Option<String> = transaction
                .query_row("SELECT id FROM books WHERE isbn = ?1", [&stored.isbn.0], |row| row.get(0))
                .optional()?;
            if let Some(existing) = existing {
                return Err(ShopError::DuplicateIsbn {
                    isbn: stored.isbn,
                    existing_id: db::uuid(&existing)?,
                });
            }
            insert_book(&transaction, &stored)?;
            transaction.commit()?;
            Ok(())
        })
        .await?;
    Ok(Created(book))
}

/// Changes a book's title, price or stock.
#[api(patch, "/books/{id}")]
pub async fn update_book(
    State(state): State<AppState>,
    id: Path<BookId>,
    patch: Body<BookPatch>,
) -> Result<Json<Book>, ShopError> {
    let id = *id;
    let patch = patch.into_inner();
    let book = state
        .db
        .run(move |conn| {
            let transaction = conn.transaction_with_behavior(TransactionBehavior::Immediate)?;
            let mut book = load_book(&transaction, id)?.ok_or_else(|| ShopError::not_found("book", id))?;
            if let Some(title) = &patch.title {
                book.title = title.trim().to_owned();
            }
            if let Some(price) = patch.price {
                book.price = price;
            }
            transaction.execute(
                "UPDATE books SET title = ?2, price_amount = ?3, price_currency = ?4 WHERE id = ?1",
                params![id.to_string(), book.title, book.price.amount.to_string(), db::tag(&book.price.currency)?],
            )?;
            if let Some(stock) = patch.stock {
                transaction.execute("DELETE FROM book_stock WHERE book_id = ?1", [id.to_string()])?;
                insert_stock(&transaction, id, &stock)?;
                book.stock = stock;
            }
            transaction.commit()?;
            Ok::<_, ShopError>(book)
        })
        .await?;
    Ok(Json(book))
}

/// Removes a book and its cover from the catalogue.
#[api(delete, "/books/{id}")]
pub async fn delete_book(State(state): State<AppState>, id: Path<BookId>) -> Result<NoContent, ShopError> {
    let id = *id;
    // The book's stock and cover go with it (ON DELETE CASCADE).
    let deleted = state
        .db
        .run(move |conn| Ok::<_, StorageError>(conn.execute("DELETE FROM books WHERE id = ?1", [id.to_string()])?))
        .await?;
    if deleted == 0 {
        return Err(ShopError::not_found("book", id));
    }
    Ok(NoContent)
}

/// The columns of a book, in the order `book_from_row` reads them.
const BOOK_COLUMNS: &str = "b.id, b.isbn, b.title, b.subtitle, b.author_id, b.genre, b.price_amount, \
                            b.price_currency, b.page_count, b.published_at, b.average_rating";
/// Books whose id is ?1.
const BY_ID: &str = "b.id = ?1";
/// Books by the author ?1, or every book when ?1 is NULL.
const BY_AUTHOR: &str = "(?1 IS NULL OR b.author_id = ?1)";

/// Whether the book is in the catalogue.
pub fn book_exists(conn: &Connection, id: BookId) -> Result<bool, StorageError> {
    let found = conn
        .query_row("SELECT 1 FROM books WHERE id = ?1", [id.to_string()], |_| Ok(()))
        .optional()?;
    Ok(found.is_some())
}

fn load_book(conn: &Connection, id: BookId) -> Result<Option<Book>, StorageError> {
    Ok(load_books(conn, BY_ID, Some(id.to_string()))?.pop())
}

/// The books that `filter` (one of the `BY_` conditions on `b`, with `param`
/// as ?1) picks, each with its stock.
fn load_books(conn: &Connection, filter: &str, param: Option<String>) -> Result<Vec<Book>, StorageError> {
    let mut stock: HashMap<String, BTreeMap<String, u32>> = HashMap::new();
    let mut statement = conn.prepare(&format!(
        "SELECT s.book_id, s.warehouse, s.copies FROM book_stock s JOIN books b ON b.id = s.book_id WHERE {filter}"
    ))?;
    let rows = statement.query_map([&param], |row| Ok((row.get::<_, String>(0)?, row.get(1)?, row.get(2)?)))?;
    for row in rows {
        let (book_id, warehouse, copies) = row?;
        stock.entry(book_id).or_default().insert(warehouse, copies);
    }
    let mut statement = conn.prepare(&format!("SELECT {BOOK_COLUMNS} FROM books b WHERE {filter}"))?;
    let rows = statement.query_map([&param], book_row)?;
    let mut books = Vec::new();
    for row in rows {
        let row = row?;
        let book_stock = stock.remove(&row.id).unwrap_or_default();
        books.push(row.into_book(book_stock)?);
    }
    Ok(books)
}

/// A row of `books` as SQLite hands it over.
struct BookRow {
    id: String,
    isbn: String,
    title: String,
    subtitle: Option<String>,
    author_id: String,
    genre: String,
    price_amount: String,
    price_currency: String,
    page_count: u16,
    published_at: String,
    average_rating: Option<f32>,
}

fn book_row(row: &rusqlite::Row<'_>) -> rusqlite::Result<BookRow> {
    Ok(BookRow {
        id: row.get(0)?,
        isbn: row.get(1)?,
        title: row.get(2)?,
        subtitle: row.get(3)?,
        author_id: row.get(4)?,
        genre: row.get(5)?,
        price_amount: row.get(6)?,
        price_currency: row.get(7)?,
        page_count: row.get(8)?,
        published_at: row.get(9)?,
        average_rating: row.get(10)?,
    })
}

impl BookRow {
    fn into_book(self, stock: BTreeMap<String, u32>) -> Result<Book, StorageError> {
        Ok(Book {
            id: db::uuid(&self.id)?,
            isbn: Isbn(self.isbn),
            title: self.title,
            subtitle: self.subtitle,
            author_id: db::uuid(&self.author_id)?,
            genre: db::from_tag(&self.genre)?,
            price: Money::new(db::decimal(&self.price_amount)?, db::from_tag(&self.price_currency)?),
            page_count: self.page_count,
            stock,
            published_at: db::time(&self.published_at)?,
            average_rating: self.average_rating,
        })
    }
}

fn insert_book(conn: &Connection, book: &Book) -> Result<(), StorageError> {
    conn.execute(
        "INSERT INTO books (id, isbn, title, subtitle, author_id, genre, price_amount, price_currency, \
                            page_count, published_at, average_rating) \
         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        params![
            book.id.to_string(),
            book.isbn.0,
            book.title,
            book.subtitle,
            book.author_id.to_string(),
            db::tag(&book.genre)?,
            book.price.amount.to_string(),
            db::tag(&book.price.currency)?,
            book.page_count,
            db::time_text(&book.published_at),
            book.average_rating,
        ],
    )?;
    insert_stock(conn, book.id, &book.stock)
}

fn insert_stock(conn: &Connection, book_id: BookId, stock: &BTreeMap<String, u32>) -> Result<(), StorageError> {
    let mut statement = conn.prepare("INSERT INTO book_stock (book_id, warehouse, copies) VALUES (?1, ?2, ?3)")?;
    for (warehouse, copies) in stock {
        statement.execute(params![book_id.to_string(), warehouse, copies])?;
    }
    Ok(())
}

#[api_router]
pub fn router() -> ApiRouter<AppState> {
    ApiRouter::new()
        .endpoint(list_books)
        .endpoint(get_book)
        .endpoint(create_book)
        .endpoint(update_book)
        .endpoint(delete_book)
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn stock_is_summed_over_warehouses() {
        let book = Book {
            id: Uuid::nil(),
            isbn: Isbn::parse("978-0-441-01359-3").unwrap(),
            title: "Dune".to_owned(),
            subtitle: None,
            author_id: Uuid::nil(),
            genre: Genre::ScienceFiction,
            price: Money::new(Decimal::new(1299, 2), bookshop_types::Currency::Eur),
            page_count: 896,
            stock: BTreeMap::from([("ber-1".to_owned(), 2), ("lon-2".to_owned(), 3)]),
            published_at: Utc::now(),
            average_rating: None,
        };
        assert_eq!(book.copies_in_stock(), 5);
        assert!(book.summary().in_stock);
    }
}
