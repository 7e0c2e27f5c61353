//! How values that are not plain numbers or strings sit in their columns,
//! and how they are read back.
//!
//! Unit enums that travel as `{"_tag": "EUR"}` are stored as their tag
//! ("EUR"), decimals as their exact text ("12.50" stays "12.50"), times as
//! RFC 3339 text in UTC and UUIDs hyphenated: each reads back as the value
//! that was written, and the columns stay readable in the sqlite3 shell. A
//! column that does not read back is a storage failure, not a client error.

use chrono::{DateTime, SecondsFormat, Utc};
use rust_decimal::Decimal;
use serde::de::DeserializeOwned;
use serde::Serialize;
use uuid::Uuid;

use super::StorageError;

/// The `_tag` of a unit variant of an enum tagged by `_tag`, such as "EUR".
pub fn tag<T: Serialize>(value: &T) -> Result<String, StorageError> {
    match serde_json::to_value(value)? {
        serde_json::Value::Object(mut fields) => match fields.remove("_tag") {
            Some(serde_json::Value::String(tag)) => Ok(tag),
            _ => Err(StorageError::new("a value stored by its tag has no `_tag`")),
        },
        _ => Err(StorageError::new("a value stored by its tag is not an object")),
    }
}

/// The unit variant whose `_tag` is `text`.
pub fn from_tag<T: DeserializeOwned>(text: &str) -> Result<T, StorageError> {
    Ok(serde_json::from_value(serde_json::json!({ "_tag": text }))?)
}

pub fn decimal(text: &str) -> Result<Decimal, StorageError> {
    text.parse()
        .map_err(|e| StorageError::new(format!("stored amount `{text}`: {e}")))
}

/// A time as it is stored: RFC 3339 in UTC with as many fractional digits
/// as it has.
pub fn time_text(time: &DateTime<Utc>) -> String {
    time.to_rfc3339_opts(SecondsFormat::AutoSi, true)
}

pub fn time(text: &str) -> Result<DateTime<Utc>, StorageError> {
    DateTime::parse_from_rfc3339(text)
        .map(|t| t.with_timezone(&Utc))
        .map_err(|e| StorageError::new(format!("stored time `{text}`: {e}")))
}

pub fn uuid(text: &str) -> Result<Uuid, StorageError> {
    Uuid::parse_str(text).map_err(|e| StorageError::new(format!("stored id `{text}`: {e}")))
}

#[cfg(test)]
mod tests {
    use bookshop_types::{Currency, Genre};

    use super::*;

    #[test]
    fn tagged_values_are_stored_by_their_tag_and_read_back() {
        for (genre, text) in [(Genre::ScienceFiction, "science-fiction"), (Genre::NonFiction, "non-fiction")] {
            assert_eq!(tag(&genre).unwrap(), text);
            assert_eq!(from_tag::<Genre>(text).unwrap(), genre);
        }
        assert_eq!(tag(&Currency::Eur).unwrap(), "EUR");
        assert!(from_tag::<Currency>("XYZ").is_err());
    }

    #[test]
    fn amounts_and_times_read_back_exactly() {
        for text in ["14.50", "79228162514264337593543950335", "0"] {
            assert_eq!(decimal(text).unwrap().to_string(), text);
        }
        for text in ["1965-08-01T00:00:00Z", "2024-02-29T12:30:00.123456789Z"] {
            assert_eq!(time_text(&time(text).unwrap()), text);
        }
        assert!(decimal("12,50").is_err());
        assert!(time("yesterday").is_err());
    }
}
