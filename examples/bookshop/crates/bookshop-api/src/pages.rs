//! The storefront's help pages, addressed by a path of any depth
//! ("help/shipping"): a catch-all route.

use serde::{Deserialize, Serialize};
use vantrel::{api, Api, ApiError, Json, Path};

/// One help page.
#[derive(Clone, Debug, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct Page {
    pub path: String,
    pub title: String,
}

/// Why a page could not be served.
#[derive(Clone, Debug, Serialize, Deserialize, ApiError)]
#[serde(tag = "_tag", rename_all_fields = "camelCase")]
pub enum PageError {
    #[status(404)]
    PageNotFound { path: String },
}

/// The pages there are, by path.
const PAGES: [(&str, &str); 3] = [
    ("about", "About the shop"),
    ("help/shipping", "Shipping"),
    ("help/returns & refunds", "Returns & refunds"),
];

/// The page at `path`, the rest of the route after "/pages/".
#[api(get, "/pages/{*path}")]
pub async fn get_page(path: Path<String>) -> Result<Json<Page>, PageError> {
    let path = path.into_inner();
    match PAGES.iter().find(|(p, _)| *p == path) {
        Some((_, title)) => Ok(Json(Page {
            path,
            title: (*title).to_owned(),
        })),
        None => Err(PageError::PageNotFound { path }),
    }
}
