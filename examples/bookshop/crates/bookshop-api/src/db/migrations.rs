//! The database's schema, one migration after another.
//!
//! `PRAGMA user_version` counts the migrations a database has had; at start
//! the server applies the ones it lacks, all in one transaction, so a
//! database is never left between two versions. A migration, once
//! released, never changes: a new one follows it instead.

use rusqlite::{Connection, TransactionBehavior};

use super::StorageError;

const MIGRATIONS: [&str; 2] = [SCHEMA, SAMPLE_CATALOGUE];

const SCHEMA: &str = "
CREATE TABLE authors (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    biography TEXT,
    -- JSON object: site -> URL.
    links TEXT NOT NULL,
    -- JSON, as the publisher's feed sent it.
    publisher_data TEXT NOT NULL
);

CREATE TABLE books (
    id TEXT PRIMARY KEY,
    isbn TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL,
    subtitle TEXT,
    author_id TEXT NOT NULL REFERENCES authors (id),
    genre TEXT NOT NULL,
    price_amount TEXT NOT NULL,
    price_currency TEXT NOT NULL,
    page_count INTEGER NOT NULL,
    published_at TEXT NOT NULL,
    average_rating REAL
);
CREATE INDEX books_by_author ON books (author_id);

CREATE TABLE book_stock (
    book_id TEXT NOT NULL REFERENCES books (id) ON DELETE CASCADE,
    warehouse TEXT NOT NULL,
    copies INTEGER NOT NULL CHECK (copies >= 0),
    PRIMARY KEY (book_id, warehouse)
);

CREATE TABLE covers (
    book_id TEXT PRIMARY KEY REFERENCES books (id) ON DELETE CASCADE,
    image BLOB NOT NULL
);

-- An order is kept as it was placed: its lines, address and status are
-- JSON documents of the API's own types.
CREATE TABLE orders (
    id TEXT PRIMARY KEY,
    status TEXT NOT NULL,
    lines TEXT NOT NULL,
    total_amount TEXT NOT NULL,
    total_currency TEXT NOT NULL,
    shipping TEXT NOT NULL,
    placed_at TEXT NOT NULL,
    gift_note TEXT
);
";

/// The demo opens with one author and three of her books (one sold out),
/// since the API has no way to add authors and a book needs one.
const SAMPLE_CATALOGUE: &str = r#"
INSERT INTO authors (id, name, biography, links, publisher_data) VALUES (
    '6f1d2c4e-8a3b-4f5d-9e7c-1a2b3c4d5e6f',
    'Frank Herbert',
    'American science-fiction author.',
    '{"wikipedia":"https://en.wikipedia.org/wiki/Frank_Herbert"}',
    '{"imprint":"Ace","series":["Dune"]}'
);

INSERT INTO books (id, isbn, title, subtitle, author_id, genre, price_amount, price_currency,
                   page_count, published_at, average_rating) VALUES
    ('b00c0000-0000-4000-8000-000000000001', '9780441013593', 'Dune', NULL,
     '6f1d2c4e-8a3b-4f5d-9e7c-1a2b3c4d5e6f', 'science-fiction', '12.99', 'EUR', 400, '1965-08-01T00:00:00Z', NULL),
    ('b00c0000-0000-4000-8000-000000000002', '9780593098233', 'Dune Messiah', NULL,
     '6f1d2c4e-8a3b-4f5d-9e7c-1a2b3c4d5e6f', 'science-fiction', '10.99', 'EUR', 400, '1969-08-01T00:00:00Z', NULL),
    ('b00c0000-0000-4000-8000-000000000003', '9780593098240', 'Children of Dune', NULL,
     '6f1d2c4e-8a3b-4f5d-9e7c-1a2b3c4d5e6f', 'science-fiction', '11.99', 'EUR', 400, '1976-08-01T00:00:00Z', NULL);

INSERT INTO book_stock (book_id, warehouse, copies) VALUES
    ('b00c0000-0000-4000-8000-000000000001', 'ber-1', 3),
    ('b00c0000-0000-4000-8000-000000000001', 'lon-2', 2),
    ('b00c0000-0000-4000-8000-000000000002', 'ber-1', 1),
    ('b00c0000-0000-4000-8000-000000000002', 'lon-2', 0),
    ('b00c0000-0000-4000-8000-000000000003', 'ber-1', 0),
    ('b00c0000-0000-4000-8000-000000000003', 'lon-2', 0);
"#;

/// Applies the migrations `connection`'s database has not had yet.
pub fn migrate(connection: &mut Connection) -> Result<(), StorageError> {
    let transaction = connection.transaction_with_behavior(TransactionBehavior::Immediate)?;
    let applied: i64 = transaction.pragma_query_value(None, "user_version", |row| row.get(0))?;
    let pending = usize::try_from(applied)
        .ok()
        .and_then(|applied| MIGRATIONS.get(applied..))
        .ok_or_else(|| {
            StorageError::new(format!(
                "the database has had {applied} migrations, more than the {} this server knows: it was \
                 written by a newer server",
                MIGRATIONS.len()
            ))
        })?;
    for migration in pending {
        transaction.execute_batch(migration)?;
    }
    transaction.pragma_update(None, "user_version", MIGRATIONS.len() as i64)?;
    transaction.commit()?;
    Ok(())
}

#[cfg(test)]
mod tests {
    use super::*;

    fn count(connection: &Connection, table: &str) -> i64 {
        connection
            .query_row(&format!("SELECT count(*) FROM {table}"), [], |row| row.get(0))
            .unwrap()
    }

    #[test]
    fn a_new_database_gets_every_migration_and_a_second_start_changes_nothing() {
        let mut connection = Connection::open_in_memory().unwrap();
        migrate(&mut connection).unwrap();
        migrate(&mut connection).unwrap();
        let version: i64 = connection.pragma_query_value(None, "user_version", |row| row.get(0)).unwrap();
        assert_eq!(version, MIGRATIONS.len() as i64);
        for (table, rows) in [("authors", 1), ("books", 3), ("book_stock", 6), ("covers", 0), ("orders", 0)] {
            assert_eq!(count(&connection, table), rows, "{table}");
        }
    }

    #[test]
    fn a_database_from_a_newer_server_is_refused_untouched() {
        let mut connection = Connection::open_in_memory().unwrap();
        connection.pragma_update(None, "user_version", MIGRATIONS.len() as i64 + 1).unwrap();
        let error = migrate(&mut connection).unwrap_err();
        assert!(error.to_string().contains("newer server"), "{error}");
        let tables: i64 = connection
            .query_row("SELECT count(*) FROM sqlite_master WHERE type = 'table'", [], |row| row.get(0))
            .unwrap();
        assert_eq!(tables, 0);
    }
}
