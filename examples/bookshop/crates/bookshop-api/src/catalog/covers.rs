//! Cover images: raw bytes in, raw bytes out.

use axum::extract::State;
use bookshop_types::BookId;
use bytes::Bytes;
use rusqlite::OptionalExtension;
use serde::{Deserialize, Serialize};
use vantrel::{api, api_router, ApiError, ApiRouter, Binary, NoContent, Path};

use crate::catalog::books::book_exists;
use crate::db::StorageError;
use crate::state::AppState;

/// The largest cover image the shop accepts.
const MAX_COVER_BYTES: u32 = 2 * 1024 * 1024;

/// Why a cover could not be stored or served.
#[derive(Clone, Debug, Serialize, Deserialize, ApiError)]
#[serde(tag = "_tag", rename_all_fields = "camelCase")]
pub enum CoverError {
    #[status(404)]
    BookNotFound { book_id: BookId },
    /// The book exists but nobody has uploaded a cover for it yet.
    #[status(404)]
    NoCover { book_id: BookId },
    #[status(413)]
    CoverTooLarge { max_bytes: u32, actual_bytes: u32 },
    /// Covers must be JPEG, PNG or WebP images.
    #[status(415)]
    UnsupportedImage,
    /// The shop's storage failed; the request changed nothing and may be
    /// tried again.
    #[status(500)]
    CoverStorageFailed,
}

/// The failure goes to the server's log; the client learns only that the
/// storage failed, not how.
impl From<StorageError> for CoverError {
    fn from(e: StorageError) -> Self {
        eprintln!("storage failure: {e}");
        Self::CoverStorageFailed
    }
}

impl From<rusqlite::Error> for CoverError {
    fn from(e: rusqlite::Error) -> Self {
        StorageError::from(e).into()
    }
}

/// Stores the request body as the book's cover, replacing any earlier one.
#[api(put, "/books/{id}/cover")]
pub async fn upload_cover(
    State(state): State<AppState>,
    id: Path<BookId>,
    image: Binary<Bytes>,
) -> Result<NoContent, CoverError> {
    let id = *id;
    let image = image.into_inner();
    state
        .db
        .run(move |conn| {
            // One transaction, so that the book cannot go between the check
            // and the write.
            let transaction = conn.transaction()?;
            if !book_exists(&transaction, id)? {
                return Err(CoverError::BookNotFound { book_id: id });
            }
            let actual_bytes = u32::try_from(image.len()).unwrap_or(u32::MAX);
            if actual_bytes > MAX_COVER_BYTES {
                return Err(CoverError::CoverTooLarge {
                    max_bytes: MAX_COVER_BYTES,
                    actual_bytes,
                });
            }
            if !is_supported_image(&image) {
                return Err(CoverError::UnsupportedImage);
            }
            transaction.execute(
                "INSERT INTO covers (book_id, image) VALUES (?1, ?2) \
                 ON CONFLICT (book_id) DO UPDATE SET image = excluded.image",
                rusqlite::params![id.to_string(), &image[..]],
            )?;
            transaction.commit()?;
            Ok(NoContent)
        })
        .await
}

/// The book's cover image, as uploaded.
#[api(get, "/books/{id}/cover")]
pub async fn download_cover(State(state): State<AppState>, id: Path<BookId>) -> Result<Binary<Bytes>, CoverError> {
    let id = *id;
    state
        .db
        .run(move |conn| {
            if !book_exists(conn, id)? {
                return Err(CoverError::BookNotFound { book_id: id });
            }
            let cover: Option<Vec<u8>> = conn
                .query_row("SELECT image FROM covers WHERE book_id = ?1", [id.to_string()], |row| row.get(0))
                .optional()?;
            cover
                .map(|bytes| Binary(Bytes::from(bytes)))
                .ok_or(CoverError::NoCover { book_id: id })
        })
        .await
}

/// Recognises JPEG, PNG and WebP images by their magic bytes.
fn is_supported_image(bytes: &[u8]) -> bool {
    matches!(
        bytes,
        [0xFF, 0xD8, 0xFF, ..]
            | [0x89, b'P', b'N', b'G', ..]
            | [b'R', b'I', b'F', b'F', _, _, _, _, b'W', b'E', b'B', b'P', ..]
    )
}

#[api_router]
pub fn router() -> ApiRouter<AppState> {
    ApiRouter::new().endpoint(upload_cover).endpoint(download_cover)
}
