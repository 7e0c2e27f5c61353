//! A small pool of SQLite connections, each used by one piece of work at a
//! time on a blocking thread.
//!
//! The pool's lock is held only to take a connection out or put it back,
//! never while a statement runs, so neither a slow query nor a failing one
//! holds up the others. SQLite itself serialises the writers: every
//! connection waits up to `BUSY_TIMEOUT` for the write lock, and each write
//! starts its transaction with the lock taken (`TransactionBehavior::Immediate`)
//! so that two writers never deadlock upgrading a read.

use std::fmt;
use std::path::{Path, PathBuf};
use std::sync::{Arc, Mutex, PoisonError};
use std::time::Duration;

use rusqlite::Connection;

use super::migrations;

/// How long a connection waits for another one's write to finish.
const BUSY_TIMEOUT: Duration = Duration::from_secs(5);
/// Connections kept open between requests; more are opened under load and
/// closed once they are done.
const MAX_IDLE: usize = 4;

/// The database, cheap to clone: every clone shares the same connections.
#[derive(Clone)]
pub struct Db {
    pool: Arc<Pool>,
}

struct Pool {
    path: PathBuf,
    idle: Mutex<Vec<Connection>>,
}

/// Why the database could not do what a request needed: the server's
/// fault, never the client's. The text is for the server's log only.
#[derive(Debug)]
pub struct StorageError(String);

impl fmt::Display for StorageError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.0)
    }
}

impl std::error::Error for StorageError {}

impl StorageError {
    pub fn new(message: impl Into<String>) -> Self {
        Self(message.into())
    }
}

impl From<rusqlite::Error> for StorageError {
    fn from(e: rusqlite::Error) -> Self {
        Self(format!("sqlite: {e}"))
    }
}

impl From<serde_json::Error> for StorageError {
    fn from(e: serde_json::Error) -> Self {
        Self(format!("a stored JSON column does not read back: {e}"))
    }
}

impl Db {
    /// Opens (or creates) the database file at `path` and brings its schema
    /// up to date before anything is served.
    pub fn open(path: &Path) -> Result<Self, StorageError> {
        let mut connection = connect(path)?;
        // Readers do not wait for a writer, nor a writer for readers; the
        // mode is stored in the file, so setting it once is enough.
        connection.pragma_update_and_check(None, "journal_mode", "WAL", |_| Ok(()))?;
        migrations::migrate(&mut connection)?;
        Ok(Self {
            pool: Arc::new(Pool {
                path: path.to_owned(),
                idle: Mutex::new(vec![connection]),
            }),
        })
    }

    /// Runs `work` with a connection of its own on a blocking thread.
    ///
    /// `E` is the caller's error type, so that `work` can return the
    /// request's own errors (a book that is not there) as well as storage
    /// failures. A panic inside `work` is a storage failure too: its
    /// connection is dropped, and with it any transaction it had open.
    pub async fn run<T, E, F>(&self, work: F) -> Result<T, E>
    where
        F: FnOnce(&mut Connection) -> Result<T, E> + Send + 'static,
        T: Send + 'static,
        E: From<StorageError> + Send + 'static,
    {
        let pool = Arc::clone(&self.pool);
        let task = tokio::task::spawn_blocking(move || {
            let mut connection = pool.take()?;
            let result = work(&mut connection);
            pool.give_back(connection);
            result
        });
        match task.await {
            Ok(result) => result,
            Err(e) => Err(StorageError::new(format!("database work did not finish: {e}")).into()),
        }
    }
}

impl Pool {
    fn take(&self) -> Result<Connection, StorageError> {
        // A panic elsewhere cannot leave the list half-changed: push and pop
        // are all that happens under this lock.
        let idle = self.idle.lock().unwrap_or_else(PoisonError::into_inner).pop();
        match idle {
            Some(connection) => Ok(connection),
            None => connect(&self.path),
        }
    }

    fn give_back(&self, connection: Connection) {
        let mut idle = self.idle.lock().unwrap_or_else(PoisonError::into_inner);
        if idle.len() < MAX_IDLE {
            idle.push(connection);
        }
    }
}

/// A connection with the settings every one of them needs.
fn connect(path: &Path) -> Result<Connection, StorageError> {
    let connection = Connection::open(path)?;
    connection.busy_timeout(BUSY_TIMEOUT)?;
    // SQLite leaves foreign keys unchecked unless each connection asks;
    // deleting a book relies on them to take its stock and cover along.
    connection.pragma_update(None, "foreign_keys", true)?;
    Ok(connection)
}
