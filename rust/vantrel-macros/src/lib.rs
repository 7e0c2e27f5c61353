//! The derives and attributes of the `vantrel` crate.
//!
//! Misuse is reported as a compile error at the offending tokens, with the
//! same wording `vantrel check` uses for the same mistake; the expansions
//! never panic. `cargo expand` shows what each one writes:
//!
//! - `#[api(method, "/route")]` turns `fn name(..)` into a unit value `name`
//!   of its own type, implementing `vantrel::Endpoint` with the method and
//!   route; the function, its body as written, lives inside that
//!   implementation.
//! - `#[derive(ApiError)]` implements `vantrel::ApiError` (each variant's
//!   `#[status(...)]`) and `IntoResponse` (that status and the variant's serde
//!   JSON).
//! - `#[derive(Api)]` and `#[api_router]` mark items for `vantrel` and add
//!   nothing.

mod api;
mod api_error;
mod route;

use proc_macro::TokenStream;

/// The tokens of generics as written, the where clause included (syn prints
/// it apart from the parameters), for an error that points at both.
fn generics_tokens(generics: &syn::Generics) -> proc_macro2::TokenStream {
    let where_clause = &generics.where_clause;
    quote::quote!(#generics #where_clause)
}

/// Marks an async handler as an endpoint: `#[api(get, "/users/{id}")]`.
/// Methods: get, post, put, patch, delete, sse; an optional `allow_unused`
/// flag follows the route.
#[proc_macro_attribute]
pub fn api(args: TokenStream, item: TokenStream) -> TokenStream {
    api::expand(args.into(), item.into())
        .unwrap_or_else(syn::Error::into_compile_error)
        .into()
}

/// Marks a function that builds an `ApiRouter`, so that `vantrel` follows
/// its `.endpoint`, `.nest` and `.merge` calls. Adds nothing.
#[proc_macro_attribute]
pub fn api_router(args: TokenStream, item: TokenStream) -> TokenStream {
    api::expand_router(args.into(), item.into())
        .unwrap_or_else(syn::Error::into_compile_error)
        .into()
}

/// Marks a struct or enum as an API type. Adds nothing; its serde attributes
/// describe its JSON.
#[proc_macro_derive(Api)]
pub fn derive_api(item: TokenStream) -> TokenStream {
    api_error::expand_api(item.into())
        .unwrap_or_else(syn::Error::into_compile_error)
        .into()
}

/// Makes an error enum a response: each variant's `#[status(...)]` and its
/// serde JSON as the body.
#[proc_macro_derive(ApiError, attributes(status))]
pub fn derive_api_error(item: TokenStream) -> TokenStream {
    api_error::expand(item.into())
        .unwrap_or_else(syn::Error::into_compile_error)
        .into()
}
