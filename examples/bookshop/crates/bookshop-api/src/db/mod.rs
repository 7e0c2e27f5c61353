//! The bookshop's SQLite database: a few connections to one file, the
//! migrations that shape it, and how values are written into its columns.
//!
//! rusqlite is synchronous, so every piece of database work runs on tokio's
//! blocking threads (`Db::run`) and never stalls the threads that serve
//! requests.

mod columns;
mod migrations;
mod pool;

pub use columns::{decimal, from_tag, tag, time, time_text, uuid};
pub use pool::{Db, StorageError};
