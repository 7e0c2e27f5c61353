//! `#[api(method, "/route")]` and `#[api_router]`.
//!
//! The attribute checks the handler the way `vantrel` reads it (the same
//! messages at the same tokens), then writes a unit struct with the
//! function's name and visibility, implementing `vantrel::Endpoint`. Its
//! `into_method_router` holds the function as written and an axum handler
//! that extracts each argument and calls it: every `Path` argument from the
//! route parameter of the argument's own name, the `Query` from the query
//! string, and the body (`Body` or `Binary`) last, whatever the argument
//! order. Any other argument is an extractor of the request's head, taken
//! with the router's state; the endpoint is implemented for every state all
//! of them accept. A failed extraction answers with its rejection.

use proc_macro2::{Span, TokenStream};
use quote::{format_ident, quote, quote_spanned};
use syn::parse::{ParseStream, Parser};
use syn::spanned::Spanned;
use syn::{FnArg, GenericArgument, Ident, ItemFn, LitStr, Pat, PathArguments, ReturnType, Token, Type, Visibility};

use crate::route::route_params;

const EXPECTS_METHOD: &str = "#[api] expects a method and a path, e.g. #[api(get, \"/users/{id}\")]";
const EXPECTS_ROUTE: &str = "#[api] expects a string route path, e.g. #[api(get, \"/users/{id}\")]";
const SIMPLE_IDENTS: &str = "#[api] endpoint parameters must use simple identifiers with Path<T>, Query<T>, Body<T>, or Binary<bytes::Bytes> extractors";
const EXTRACTORS: &str =
    "#[api] endpoint parameters must use Path<T>, Query<T>, Body<T>, or Binary<bytes::Bytes> extractors";

#[derive(Clone, Copy, PartialEq, Eq)]
enum Method {
    Get,
    Post,
    Put,
    Patch,
    Delete,
    Sse,
}

struct ApiAttr {
    method: Method,
    route: LitStr,
}

fn parse_attr(input: ParseStream) -> syn::Result<ApiAttr> {
    if !input.peek(Ident) {
        return Err(syn::Error::new(input.span(), EXPECTS_METHOD));
    }
    let ident: Ident = input.parse()?;
    let method = match ident.to_string().as_str() {
        "get" => Method::Get,
        "post" => Method::Post,
        "put" => Method::Put,
        "patch" => Method::Patch,
        "delete" => Method::Delete,
        "sse" => Method::Sse,
        other => {
            return Err(syn::Error::new(
                ident.span(),
                format!("unsupported #[api] method `{other}`; expected one of get, post, put, patch, delete, sse"),
            ))
        }
    };
    input.parse::<Token![,]>()?;
    if !input.peek(LitStr) {
        return Err(syn::Error::new(input.span(), EXPECTS_ROUTE));
    }
    let route: LitStr = input.parse()?;
    if !route.value().starts_with('/') {
        return Err(syn::Error::new(route.span(), "#[api] route paths must start with `/`"));
    }
    while input.peek(Token![,]) {
        input.parse::<Token![,]>()?;
        if input.is_empty() {
            break;
        }
        let flag: Ident = input.parse()?;
        if flag != "allow_unused" {
            return Err(syn::Error::new(
                flag.span(),
                format!("unsupported #[api] argument `{flag}`"),
            ));
        }
    }
    Ok(ApiAttr { method, route })
}

#[derive(Clone, Copy, PartialEq, Eq)]
enum Kind {
    Path,
    Query,
    Body,
    Binary,
    /// Any other extractor of the request's head (`State`, `HeaderMap`,
    /// `Extension`, a user's `FromRequestParts` type): the server's business,
    /// handed through without being part of the contract.
    Parts,
}

struct Arg {
    /// The binding, for the four contract extractors; a passed-through
    /// argument may use any pattern.
    name: Option<Ident>,
    ty: Type,
    kind: Kind,
}

/// The identifier of a path type's last segment, with whether it has
/// angle-bracketed arguments whose first is a type.
fn last_ident(ty: &Type) -> Option<(&Ident, bool)> {
    let Type::Path(path) = ty else { return None };
    let last = path.path.segments.last()?;
    let typed = matches!(&last.arguments,
        PathArguments::AngleBracketed(args) if matches!(args.args.first(), Some(GenericArgument::Type(_))));
    Some((&last.ident, typed))
}

/// Types that read the request body on their own: taking one would change
/// the request without the contract showing it.
const BODY_READERS: [&str; 7] = ["Json", "Form", "Multipart", "String", "Bytes", "Request", "RawForm"];

/// Types no crate can make an extractor (the orphan rule keeps a foreign
/// trait off a primitive), most likely a `Path<T>` or `Query<T>` forgotten.
const PRIMITIVES: [&str; 17] = [
    "bool", "char", "str", "i8", "i16", "i32", "i64", "i128", "isize", "u8", "u16", "u32", "u64", "u128", "usize",
    "f32", "f64",
];

/// How an argument of type `ty` reaches the request, or the message that
/// refuses it.
fn extractor_kind(ty: &Type) -> Result<Kind, String> {
    let Some((ident, typed)) = last_ident(ty) else {
        return Err(EXTRACTORS.to_owned());
    };
    let name = ident.to_string();
    let kind = match name.as_str() {
        "Path" => Kind::Path,
        "Query" => Kind::Query,
        "Body" => Kind::Body,
        "Binary" => Kind::Binary,
        _ if BODY_READERS.contains(&name.as_str()) => return Err(body_reader_message(&name)),
        _ if PRIMITIVES.contains(&name.as_str()) => return Err(EXTRACTORS.to_owned()),
        _ => return Ok(Kind::Parts),
    };
    if typed {
        Ok(kind)
    } else {
        Err(EXTRACTORS.to_owned())
    }
}

fn body_reader_message(name: &str) -> String {
    format!("#[api] endpoints take the request body only as Body<T> or Binary<bytes::Bytes>; `{name}` reads it outside the contract")
}

fn handler_args(func: &ItemFn) -> syn::Result<Vec<Arg>> {
    let mut args = Vec::new();
    let mut seen_query = false;
    let mut seen_body = false;
    for input in &func.sig.inputs {
        let typed = match input {
            FnArg::Receiver(receiver) => {
                return Err(syn::Error::new_spanned(
                    receiver,
                    "#[api] endpoints cannot take self receivers",
                ))
            }
            FnArg::Typed(typed) => typed,
        };
        let kind = extractor_kind(&typed.ty).map_err(|message| syn::Error::new_spanned(&typed.ty, message))?;
        let name = match &*typed.pat {
            Pat::Ident(pat) if pat.by_ref.is_none() && pat.subpat.is_none() => Some(pat.ident.clone()),
            _ if kind == Kind::Parts => None,
            _ => return Err(syn::Error::new_spanned(typed, SIMPLE_IDENTS)),
        };
        match kind {
            Kind::Query if seen_query => return Err(syn::Error::new_spanned(
                typed,
                "#[api] endpoints can declare at most one Query<T> extractor; the query string deserializes into a single struct whose fields become the query parameters",
            )),
            Kind::Body | Kind::Binary if seen_body => {
                return Err(syn::Error::new_spanned(typed, "#[api] endpoints can only declare one request body extractor"))
            }
            Kind::Query => seen_query = true,
            Kind::Body | Kind::Binary => seen_body = true,
            Kind::Path | Kind::Parts => {}
        }
        args.push(Arg {
            name,
            ty: (*typed.ty).clone(),
            kind,
        });
    }
    Ok(args)
}

/// The parameter a route names as `param`: a catch-all "*rest" binds the
/// argument `rest`, as axum captures it.
fn binds(param: &str, name: &Ident) -> bool {
    name == param.strip_prefix('*').unwrap_or(param)
}

/// Route parameters and `Path` arguments match one to one, by name.
fn check_route_params(attr: &ApiAttr, func: &ItemFn, args: &[Arg]) -> syn::Result<()> {
    let params = route_params(&attr.route.value());
    let paths: Vec<&Ident> = args
        .iter()
        .filter(|a| a.kind == Kind::Path)
        .filter_map(|a| a.name.as_ref())
        .collect();
    for param in &params {
        match paths.iter().filter(|name| binds(param, name)).count() {
            0 => {
                return Err(syn::Error::new(
                    attr.route.span(),
                    format!("route parameter `{param}` requires a matching Path<T> argument"),
                ))
            }
            1 => {}
            _ => {
                return Err(syn::Error::new_spanned(
                    &func.sig,
                    format!("route parameter `{param}` can only have one matching Path<T> argument"),
                ))
            }
        }
    }
    for name in &paths {
        if !params.iter().any(|p| binds(p, name)) {
            return Err(syn::Error::new(
                name.span(),
                format!("Path<T> argument `{name}` does not match any route parameter"),
            ));
        }
    }
    Ok(())
}

fn check_handler(attr: &ApiAttr, func: &ItemFn) -> syn::Result<Vec<Arg>> {
    if func.sig.asyncness.is_none() && attr.method != Method::Sse {
        return Err(syn::Error::new(
            func.sig.fn_token.span,
            "#[api] endpoints must be async functions",
        ));
    }
    if !func.sig.generics.params.is_empty() || func.sig.generics.where_clause.is_some() {
        return Err(syn::Error::new_spanned(
            crate::generics_tokens(&func.sig.generics),
            "#[api] endpoints cannot be generic; use concrete API types",
        ));
    }
    let args = handler_args(func)?;
    check_route_params(attr, func, &args)?;
    let has_body = args.iter().any(|a| matches!(a.kind, Kind::Body | Kind::Binary));
    let word = match attr.method {
        Method::Get | Method::Sse => Some("GET"),
        Method::Delete => Some("DELETE"),
        _ => None,
    };
    if let (true, Some(word)) = (has_body, word) {
        return Err(syn::Error::new_spanned(
            &func.sig,
            format!("#[api] {word} endpoints cannot declare request body extractors; use Query<T> or change the endpoint method to post, put, or patch"),
        ));
    }
    Ok(args)
}

fn returns_unit(output: &ReturnType) -> bool {
    match output {
        ReturnType::Default => true,
        ReturnType::Type(_, ty) => matches!(&**ty, Type::Tuple(t) if t.elems.is_empty()),
    }
}

/// The statements that bind each argument, and the argument list of the call.
/// Every name they introduce starts with `__vantrel_`, so that no item of the
/// user's module (a handler called `value`, say, whose unit struct a binding
/// pattern would otherwise match) can be picked up by them.
fn extraction(args: &[Arg], state: &Ident) -> (TokenStream, Vec<Ident>) {
    let p = quote!(::vantrel::__private);
    let reject = quote!(return #p::IntoResponse::into_response(__vantrel_rejection));
    let mut steps = TokenStream::new();
    let vars: Vec<Ident> = (0..args.len()).map(|i| format_ident!("__vantrel_arg{}", i)).collect();
    if args.iter().any(|a| a.kind == Kind::Path) {
        steps.extend(quote! {
            let __vantrel_params = match #p::path_params(&mut __vantrel_parts).await {
                ::core::result::Result::Ok(__vantrel_value) => __vantrel_value,
                ::core::result::Result::Err(__vantrel_rejection) => #reject,
            };
        });
    }
    for (arg, var) in args.iter().zip(&vars) {
        let ty = &arg.ty;
        let fetch = match (arg.kind, &arg.name) {
            (Kind::Path, Some(name)) => {
                let name = name.to_string();
                quote_spanned!(ty.span()=> <#ty as #p::PathArg>::from_params(&__vantrel_params, #name))
            }
            (Kind::Query, _) => {
                quote_spanned!(ty.span()=> <#ty as #p::FromRequestParts<()>>::from_request_parts(&mut __vantrel_parts, &()).await)
            }
            (Kind::Parts, _) => quote_spanned! {ty.span()=>
                <#ty as #p::FromRequestParts<#state>>::from_request_parts(&mut __vantrel_parts, &__vantrel_state).await
            },
            _ => continue,
        };
        steps.extend(quote! {
            let #var = match #fetch {
                ::core::result::Result::Ok(__vantrel_value) => __vantrel_value,
                ::core::result::Result::Err(__vantrel_rejection) => #reject,
            };
        });
    }
    // The body comes last: reading it consumes the request.
    for (arg, var) in args.iter().zip(&vars) {
        if matches!(arg.kind, Kind::Body | Kind::Binary) {
            let ty = &arg.ty;
            steps.extend(quote_spanned! {ty.span()=>
                let #var = match <#ty as #p::FromRequest<()>>::from_request(
                    #p::Request::from_parts(__vantrel_parts, __vantrel_body), &()).await {
                    ::core::result::Result::Ok(__vantrel_value) => __vantrel_value,
                    ::core::result::Result::Err(__vantrel_rejection) => #reject,
                };
            });
        }
    }
    (steps, vars)
}

pub fn expand(args: TokenStream, item: TokenStream) -> syn::Result<TokenStream> {
    let mut func: ItemFn = syn::parse2(item)?;
    if args.is_empty() {
        return Err(syn::Error::new(Span::call_site(), EXPECTS_METHOD));
    }
    let attr = parse_attr.parse2(args)?;
    let handler_args = check_handler(&attr, &func)?;

    let p = quote!(::vantrel::__private);
    let name = func.sig.ident.clone();
    let vis = std::mem::replace(&mut func.vis, Visibility::Inherited);
    let route = &attr.route;
    let (docs, kept): (Vec<_>, Vec<_>) = func.attrs.drain(..).partition(|a| a.path().is_ident("doc"));
    let cfgs: Vec<_> = kept.iter().filter(|a| a.path().is_ident("cfg")).cloned().collect();
    func.attrs = kept;

    let filter = match attr.method {
        Method::Get | Method::Sse => quote!(GET),
        Method::Post => quote!(POST),
        Method::Put => quote!(PUT),
        Method::Patch => quote!(PATCH),
        Method::Delete => quote!(DELETE),
    };
    // The router's state: any the passed-through extractors accept.
    let state = format_ident!("__VantrelState");
    let (steps, call_args) = extraction(&handler_args, &state);
    let awaited = func.sig.asyncness.map(|_| quote!(.await));
    let call = quote!(#name(#(#call_args),*)#awaited);
    let respond = if returns_unit(&func.sig.output) {
        quote! { #call; #p::IntoResponse::into_response(::vantrel::NoContent) }
    } else {
        quote! { #p::IntoResponse::into_response(#call) }
    };
    let parts_types: Vec<&Type> = handler_args
        .iter()
        .filter(|a| a.kind == Kind::Parts)
        .map(|a| &a.ty)
        .collect();
    let bounds = parts_types
        .iter()
        .map(|ty| quote_spanned!(ty.span()=> #ty: #p::FromRequestParts<#state>,));
    let handler = if handler_args.is_empty() {
        quote! { || async move { #respond } }
    } else {
        let body_binding = if handler_args.iter().any(|a| matches!(a.kind, Kind::Body | Kind::Binary)) {
            quote!(__vantrel_body)
        } else {
            quote!(_)
        };
        let state_arg = if parts_types.is_empty() {
            quote!()
        } else {
            quote!(#p::State(__vantrel_state): #p::State<#state>,)
        };
        quote! {
            |#state_arg __vantrel_request: #p::Request| async move {
                #[allow(unused_mut)]
                let (mut __vantrel_parts, #body_binding) = __vantrel_request.into_parts();
                #steps
                #respond
            }
        }
    };

    Ok(quote! {
        #(#docs)*
        #(#cfgs)*
        #[allow(non_camel_case_types)]
        #[derive(::core::clone::Clone, ::core::marker::Copy, ::core::fmt::Debug)]
        #vis struct #name;

        #(#cfgs)*
        impl<#state> ::vantrel::Endpoint<#state> for #name
        where
            #state: ::core::clone::Clone + ::core::marker::Send + ::core::marker::Sync + 'static,
            #(#bounds)*
        {
            fn route(&self) -> &'static str {
                #route
            }

            fn into_method_router(self) -> #p::MethodRouter<#state> {
                #func
                #p::on(#p::MethodFilter::#filter, #handler)
            }
        }
    })
}

pub fn expand_router(args: TokenStream, item: TokenStream) -> syn::Result<TokenStream> {
    if !args.is_empty() {
        return Err(syn::Error::new_spanned(args, "#[api_router] takes no arguments"));
    }
    let func: ItemFn = syn::parse2(item)
        .map_err(|e| syn::Error::new(e.span(), "#[api_router] goes on a function that returns an ApiRouter"))?;
    Ok(quote!(#func))
}

#[cfg(test)]
mod tests {
    use super::expand;
    use quote::quote;

    /// The compile error `#[api(args)]` gives on `item`, or "" when it expands.
    fn error_of(args: proc_macro2::TokenStream, item: proc_macro2::TokenStream) -> String {
        expand(args, item).err().map(|e| e.to_string()).unwrap_or_default()
    }

    #[test]
    fn misuse_is_a_compile_error_with_vantrels_wording() {
        let get_user = quote!(
            async fn get_user(id: Path<u32>) -> Json<User> {
                todo!()
            }
        );
        let cases = [
            (quote!(), get_user.clone(), "#[api] expects a method and a path, e.g. #[api(get, \"/users/{id}\")]"),
            (quote!(GET, "/users/{id}"), get_user.clone(), "unsupported #[api] method `GET`; expected one of get, post, put, patch, delete, sse"),
            (quote!(get "/users/{id}"), get_user.clone(), "expected `,`"),
            (quote!(get, users), get_user.clone(), "#[api] expects a string route path, e.g. #[api(get, \"/users/{id}\")]"),
            (quote!(get, "users/{id}"), get_user.clone(), "#[api] route paths must start with `/`"),
            (quote!(get, ""), get_user.clone(), "#[api] route paths must start with `/`"),
            (quote!(get, "/users/{id}", deprecated), get_user.clone(), "unsupported #[api] argument `deprecated`"),
            (quote!(get, "/users/{id}", allow_unused, allow_unused,), get_user.clone(), ""),
            (quote!(get, "/users/{user_id}"), get_user.clone(), "route parameter `user_id` requires a matching Path<T> argument"),
            (quote!(get, "/users"), get_user.clone(), "Path<T> argument `id` does not match any route parameter"),
            (quote!(get, "/x"), quote!(fn x() -> NoContent { NoContent }), "#[api] endpoints must be async functions"),
            (quote!(sse, "/x"), quote!(fn x() -> Sse<E, S> { todo!() }), ""),
            (quote!(get, "/x"), quote!(async fn x<T>() -> NoContent { NoContent }), "#[api] endpoints cannot be generic; use concrete API types"),
            (quote!(get, "/x/{id}"), quote!(async fn x(Path(id): Path<u32>) {}), "#[api] endpoint parameters must use simple identifiers with Path<T>, Query<T>, Body<T>, or Binary<bytes::Bytes> extractors"),
            (quote!(get, "/x"), quote!(async fn x(id: u32) {}), "#[api] endpoint parameters must use Path<T>, Query<T>, Body<T>, or Binary<bytes::Bytes> extractors"),
            (quote!(get, "/x"), quote!(async fn x(a: Query<A>, b: Query<B>) {}), "#[api] endpoints can declare at most one Query<T> extractor; the query string deserializes into a single struct whose fields become the query parameters"),
            (quote!(post, "/x"), quote!(async fn x(a: Body<A>, b: Binary<Bytes>) {}), "#[api] endpoints can only declare one request body extractor"),
            (quote!(get, "/x"), quote!(async fn x(a: Body<A>) {}), "#[api] GET endpoints cannot declare request body extractors; use Query<T> or change the endpoint method to post, put, or patch"),
            (quote!(delete, "/x"), quote!(async fn x(a: Binary<Bytes>) {}), "#[api] DELETE endpoints cannot declare request body extractors; use Query<T> or change the endpoint method to post, put, or patch"),
            (quote!(post, "/a/{b}/{a}"), quote!(async fn x(a: Path<u8>, b: Path<u8>, q: Query<Q>, body: Body<B>) {}), ""),
            (quote!(get, "/x"), quote!(async fn x(id: &str) {}), "#[api] endpoint parameters must use Path<T>, Query<T>, Body<T>, or Binary<bytes::Bytes> extractors"),
            (quote!(get, "/x"), quote!(async fn x(id: Path) {}), "#[api] endpoint parameters must use Path<T>, Query<T>, Body<T>, or Binary<bytes::Bytes> extractors"),
            (quote!(post, "/x"), quote!(async fn x(b: axum::Json<B>) {}), "#[api] endpoints take the request body only as Body<T> or Binary<bytes::Bytes>; `Json` reads it outside the contract"),
            (quote!(post, "/x"), quote!(async fn x(b: String) {}), "#[api] endpoints take the request body only as Body<T> or Binary<bytes::Bytes>; `String` reads it outside the contract"),
            // Extractors of the request's head pass through, with any pattern.
            (quote!(post, "/x/{id}"), quote!(async fn x(State(db): State<Db>, id: Path<u8>, h: HeaderMap, _: Extension<E>, TypedHeader(a): TypedHeader<Auth>, b: Body<B>) {}), ""),
            (quote!(get, "/files/{*rest}"), quote!(async fn x(rest: Path<String>) {}), ""),
            (quote!(get, "/files/{*rest}"), quote!(async fn x(path: Path<String>) {}), "route parameter `*rest` requires a matching Path<T> argument"),
        ];
        for (args, item, expected) in cases {
            assert_eq!(error_of(args.clone(), item), expected, "#[api({args})]");
        }
    }

    #[test]
    fn the_handler_keeps_its_body_inside_a_unit_endpoint() {
        let out = expand(
            quote!(get, "/users/{id}"),
            quote!(
                pub async fn get_user(id: Path<u32>) {
                    work(*id)
                }
            ),
        )
        .unwrap()
        .to_string();
        assert!(out.contains("pub struct get_user ;"), "{out}");
        assert!(
            out.contains("async fn get_user (id : Path < u32 >) { work (* id) }"),
            "{out}"
        );
        assert!(out.contains("\"/users/{id}\""), "{out}");
    }
}
