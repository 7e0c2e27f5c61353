//! `#[derive(ApiError)]` and `#[derive(Api)]`.

use proc_macro2::TokenStream;
use quote::quote;
use syn::{Attribute, Data, DeriveInput, GenericParam, LitInt, Variant};

const REQUIRE_STATUS: &str = "ApiError variants require #[status(...)], e.g. #[status(404)]";

fn reject_generics(input: &DeriveInput, label: &str) -> syn::Result<()> {
    let generics = &input.generics;
    if generics.params.is_empty() && generics.where_clause.is_none() {
        return Ok(());
    }
    Err(syn::Error::new_spanned(
        crate::generics_tokens(generics),
        format!("{label} cannot be generic; use concrete API types"),
    ))
}

/// `#[derive(Api)]` adds nothing; it only refuses what `vantrel` cannot
/// represent. Type parameters become the generated schema's parameters; a
/// const parameter has no schema to stand for it.
pub fn expand_api(item: TokenStream) -> syn::Result<TokenStream> {
    let input: DeriveInput = syn::parse2(item)?;
    for param in &input.generics.params {
        if let GenericParam::Const(param) = param {
            return Err(syn::Error::new_spanned(
                param,
                "Api types cannot have const parameters; a schema has no place for them",
            ));
        }
    }
    Ok(TokenStream::new())
}

/// The status of one `#[status(N)]` attribute.
fn status_of(attr: &Attribute) -> syn::Result<u16> {
    let malformed = || syn::Error::new_spanned(attr, "#[status] expects a status code, e.g. #[status(404)]");
    let literal: LitInt = attr.parse_args().map_err(|_| malformed())?;
    let status: u16 = literal.base10_parse()?;
    if !(400..=599).contains(&status) {
        return Err(syn::Error::new(
            literal.span(),
            "ApiError statuses must be in the 400..=599 range",
        ));
    }
    Ok(status)
}

/// The variant's status: its last `#[status(...)]`.
fn variant_status(variant: &Variant) -> syn::Result<u16> {
    let mut status = None;
    for attr in variant.attrs.iter().filter(|a| a.path().is_ident("status")) {
        status = Some(status_of(attr)?);
    }
    status.ok_or_else(|| syn::Error::new_spanned(variant, REQUIRE_STATUS))
}

pub fn expand(item: TokenStream) -> syn::Result<TokenStream> {
    let input: DeriveInput = syn::parse2(item)?;
    reject_generics(&input, "ApiError enums")?;
    let Data::Enum(data) = &input.data else {
        return Err(syn::Error::new(
            input.ident.span(),
            "ApiError can only be derived for enums",
        ));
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

#[cfg(test)]
mod tests {
    use super::{expand, expand_api};
    use quote::quote;

    #[test]
    fn misuse_is_a_compile_error_with_vantrels_wording() {
        let cases = [
            (
                quote!(
                    enum E {
                        #[status(404)]
                        A,
                        #[status(409)]
                        B { x: u8 },
                    }
                ),
                "",
            ),
            (
                quote!(
                    enum E {
                        A,
                    }
                ),
                "ApiError variants require #[status(...)], e.g. #[status(404)]",
            ),
            (
                quote!(
                    enum E {
                        #[serde(rename = "x")]
                        A,
                    }
                ),
                "ApiError variants require #[status(...)], e.g. #[status(404)]",
            ),
            (
                quote!(
                    enum E {
                        #[status(399)]
                        A,
                    }
                ),
                "ApiError statuses must be in the 400..=599 range",
            ),
            (
                quote!(
                    enum E {
                        #[status(600)]
                        A,
                    }
                ),
                "ApiError statuses must be in the 400..=599 range",
            ),
            (
                quote!(
                    enum E {
                        #[status]
                        A,
                    }
                ),
                "#[status] expects a status code, e.g. #[status(404)]",
            ),
            (
                quote!(
                    enum E {
                        #[status("404")]
                        A,
                    }
                ),
                "#[status] expects a status code, e.g. #[status(404)]",
            ),
            (
                quote!(
                    enum E {
                        #[status(70000)]
                        A,
                    }
                ),
                "number too large to fit in target type",
            ),
            (
                quote!(
                    enum E<T> {
                        #[status(404)]
                        A(T),
                    }
                ),
                "ApiError enums cannot be generic; use concrete API types",
            ),
            (
                quote!(
                    struct E;
                ),
                "ApiError can only be derived for enums",
            ),
        ];
        for (item, expected) in cases {
            let error = expand(item.clone()).err().map(|e| e.to_string()).unwrap_or_default();
            assert_eq!(error, expected, "{item}");
        }
    }

    #[test]
    fn api_adds_nothing_and_refuses_const_parameters() {
        for item in [
            quote!(
                struct A {
                    x: u8,
                }
            ),
            quote!(
                struct Page<'a, T = u8> {
                    x: &'a T,
                }
            ),
        ] {
            assert!(expand_api(item).unwrap().is_empty());
        }
        let error = expand_api(quote!(
            struct A<T, const N: usize> {
                x: [T; N],
            }
        ))
        .unwrap_err();
        assert_eq!(
            error.to_string(),
            "Api types cannot have const parameters; a schema has no place for them"
        );
    }
}
