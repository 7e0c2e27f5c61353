//! `#[derive(ApiError)]` and `#[derive(Api)]`.

use proc_macro2::TokenStream;
use quote::quote;
use syn::spanned::Spanned;
use syn::{Attribute, Data, DeriveInput, LitInt, Variant};

const REQUIRE_STATUS: &str = "ApiError variants require #[status(...)], e.g. #[status(404)]";

fn reject_generics(input: &DeriveInput, label: &str) -> syn::Result<()> {
    let generics = &input.generics;
    if generics.params.is_empty() && generics.where_clause.is_none() {
        return Ok(());
    }
    Err(syn::Error::new(generics.span(), format!("{label} cannot be generic; use concrete API types")))
}

/// `#[derive(Api)]` adds nothing; it only refuses what `vantrel` cannot represent.
pub fn expand_api(item: TokenStream) -> syn::Result<TokenStream> {
    let input: DeriveInput = syn::parse2(item)?;
    reject_generics(&input, "Api types")?;
    Ok(TokenStream::new())
}

/// The status of one `#[status(N)]` attribute.
fn status_of(attr: &Attribute) -> syn::Result<u16> {
    let malformed = || syn::Error::new(attr.span(), "#[status] expects a status code, e.g. #[status(404)]");
    let literal: LitInt = attr.parse_args().map_err(|_| malformed())?;
    let status: u16 = literal.base10_parse()?;
    if !(400..=599).contains(&status) {
        return Err(syn::Error::new(literal.span(), "ApiError statuses must be in the 400..=599 range"));
    }
    Ok(status)
}

/// The variant's status: its last `#[status(...)]`.
fn variant_status(variant: &Variant) -> syn::Result<u16> {
    let mut status = None;
    for attr in variant.attrs.iter().filter(|a| a.path().is_ident("status")) {
        status = Some(status_of(attr)?);
    }
    status.ok_or_else(|| syn::Error::new(variant.span(), REQUIRE_STATUS))
}

pub fn expand(item: TokenStream) -> syn::Result<TokenStream> {
    let input: DeriveInput = syn::parse2(item)?;
    reject_generics(&input, "ApiError enums")?;
    let Data::Enum(data) = &input.data else {
        return Err(syn::Error::new(input.ident.span(), "ApiError can only be derived for enums"));
    };
    let name = &input.ident;
    let p = quote!(::vantrel::__private);
    let mut arms = Vec::new();
    for variant in &data.variants {
        let status = variant_status(variant)?;
        let ident = &variant.ident;
        arms.push(quote!(Self::#ident { .. } => #p::status(#status)));
    }
    let body = if arms.is_empty() {
        quote!(match *self {})
    } else {
        quote!(match self { #(#arms,)* })
    };
    Ok(quote! {
        impl ::vantrel::ApiError for #name {
            fn status(&self) -> #p::StatusCode {
                #body
            }
        }

        impl #p::IntoResponse for #name {
            fn into_response(self) -> #p::Response {
                #p::error_response(&self)
            }
        }
    })
}
