//! In-memory storage behind the handlers.
//!
//! The demo server keeps everything in process memory; a real deployment
//! would put a database behind the same small interface.

use std::collections::{BTreeMap, HashMap};
use std::sync::{OnceLock, RwLock, RwLockReadGuard, RwLockWriteGuard};

use bookshop_types::{BookId, Currency, Genre, Isbn, Money};
use bytes::Bytes;
use chrono::{TimeZone, Utc};
use rust_decimal::Decimal;
use tokio::sync::broadcast;
use uuid::Uuid;

use crate::catalog::authors::Author;
use crate::catalog::books::Book;
use crate::orders::{Order, OrderEvent};

/// How many order events a slow subscriber may fall behind before it misses some.
const EVENT_BACKLOG: usize = 256;

pub struct Store {
    pub books: Table<BookId, Book>,
    pub authors: Table<Uuid, Author>,
    /// Cover images, as uploaded.
    pub covers: Table<BookId, Bytes>,
    pub orders: Table<Uuid, Order>,
    pub order_events: broadcast::Sender<OrderEvent>,
}

/// One map of records behind a lock.
pub struct Table<K, V>(RwLock<HashMap<K, V>>);

impl<K, V> Table<K, V> {
    pub fn read(&self) -> RwLockReadGuard<'_, HashMap<K, V>> {
        self.0.read().expect("store lock poisoned")
    }

    pub fn write(&self) -> RwLockWriteGuard<'_, HashMap<K, V>> {
        self.0.write().expect("store lock poisoned")
    }
}

impl<K, V> Default for Table<K, V> {
    fn default() -> Self {
        Self(RwLock::new(HashMap::new()))
    }
}

impl Store {
    fn new() -> Self {
        let (order_events, _) = broadcast::channel(EVENT_BACKLOG);
        let store = Self {
            books: Table::default(),
            authors: Table::default(),
            covers: Table::default(),
            orders: Table::default(),
            order_events,
        };
        store.stock_sample_catalogue();
        store
    }

    /// The demo opens with one author and three of her books (one sold out),
    /// since the API has no way to add authors and a book needs one.
    fn stock_sample_catalogue(&self) {
        let author_id = Uuid::from_u128(0x6f1d_2c4e_8a3b_4f5d_9e7c_1a2b_3c4d_5e6f);
        let books = [
            (0x01, "9780441013593", "Dune", 1299, [("ber-1", 3), ("lon-2", 2)], 1965),
            (0x02, "9780593098233", "Dune Messiah", 1099, [("ber-1", 1), ("lon-2", 0)], 1969),
            (0x03, "9780593098240", "Children of Dune", 1199, [("ber-1", 0), ("lon-2", 0)], 1976),
        ];
        let mut book_ids = Vec::new();
        for (n, isbn, title, cents, stock, year) in books {
            let id = Uuid::from_u128(0xb00c_0000_0000_4000_8000_0000_0000_0000 | n);
            book_ids.push(id);
            let book = Book {
                id,
                isbn: Isbn(isbn.to_owned()),
                title: title.to_owned(),
                subtitle: None,
                author_id,
                genre: Genre::ScienceFiction,
                price: Money::new(Decimal::new(cents, 2), Currency::Eur),
                page_count: 400,
                stock: stock.iter().map(|(w, c)| ((*w).to_owned(), *c)).collect::<BTreeMap<_, _>>(),
                published_at: Utc.with_ymd_and_hms(year, 8, 1, 0, 0, 0).single().unwrap_or_default(),
                average_rating: None,
            };
            self.books.write().insert(id, book);
        }
        let author = Author {
            id: author_id,
            name: "Frank Herbert".to_owned(),
            biography: Some("American science-fiction author.".to_owned()),
            links: [("wikipedia".to_owned(), "https://en.wikipedia.org/wiki/Frank_Herbert".to_owned())].into(),
            publisher_data: serde_json::json!({ "imprint": "Ace", "series": ["Dune"] }),
            book_ids,
        };
        self.authors.write().insert(author_id, author);
    }
}

/// The process-wide store, created on first use.
pub fn store() -> &'static Store {
    static STORE: OnceLock<Store> = OnceLock::new();
    STORE.get_or_init(Store::new)
}
