//! One echo endpoint per API type, so that every type is reachable from an
//! endpoint and lands in the generated client. The handlers never run.
#![allow(dead_code)]

use wire_macros::{api, api_router};

use crate::types::*;
use crate::web::{ApiRouter, Body, Json};

#[api(post, "/echo/primitives")]
pub async fn echo_primitives(body: Body<Primitives>) -> Result<Json<Primitives>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/user-id")]
pub async fn echo_user_id(body: Body<UserId>) -> Result<Json<UserId>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/email")]
pub async fn echo_email(body: Body<Email>) -> Result<Json<Email>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/tags")]
pub async fn echo_tags(body: Body<Tags>) -> Result<Json<Tags>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/externals")]
pub async fn echo_externals(body: Body<Externals>) -> Result<Json<Externals>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/containers")]
pub async fn echo_containers(body: Body<Containers>) -> Result<Json<Containers>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/optionals")]
pub async fn echo_optionals(body: Body<Optionals>) -> Result<Json<Optionals>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/strict")]
pub async fn echo_strict(body: Body<Strict>) -> Result<Json<Strict>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/keyed")]
pub async fn echo_keyed(body: Body<Keyed>) -> Result<Json<Keyed>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/patch")]
pub async fn echo_patch(body: Body<Patch>) -> Result<Json<Patch>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/skips")]
pub async fn echo_skips(body: Body<Skips>) -> Result<Json<Skips>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/renamed")]
pub async fn echo_renamed(body: Body<Renamed>) -> Result<Json<Renamed>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/camel-fields")]
pub async fn echo_camel_fields(body: Body<CamelFields>) -> Result<Json<CamelFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/pascal-fields")]
pub async fn echo_pascal_fields(body: Body<PascalFields>) -> Result<Json<PascalFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/snake-fields")]
pub async fn echo_snake_fields(body: Body<SnakeFields>) -> Result<Json<SnakeFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/kebab-fields")]
pub async fn echo_kebab_fields(body: Body<KebabFields>) -> Result<Json<KebabFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/screaming-fields")]
pub async fn echo_screaming_fields(body: Body<ScreamingFields>) -> Result<Json<ScreamingFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-camel-fields")]
pub async fn echo_odd_camel_fields(body: Body<OddCamelFields>) -> Result<Json<OddCamelFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-pascal-fields")]
pub async fn echo_odd_pascal_fields(body: Body<OddPascalFields>) -> Result<Json<OddPascalFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-snake-capitals")]
pub async fn echo_odd_snake_capitals(body: Body<OddSnakeCapitals>) -> Result<Json<OddSnakeCapitals>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-snake-underscores")]
pub async fn echo_odd_snake_underscores(body: Body<OddSnakeUnderscores>) -> Result<Json<OddSnakeUnderscores>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-kebab-capitals")]
pub async fn echo_odd_kebab_capitals(body: Body<OddKebabCapitals>) -> Result<Json<OddKebabCapitals>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-kebab-underscores")]
pub async fn echo_odd_kebab_underscores(body: Body<OddKebabUnderscores>) -> Result<Json<OddKebabUnderscores>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-screaming-capitals")]
pub async fn echo_odd_screaming_capitals(body: Body<OddScreamingCapitals>) -> Result<Json<OddScreamingCapitals>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-screaming-underscores")]
pub async fn echo_odd_screaming_underscores(body: Body<OddScreamingUnderscores>) -> Result<Json<OddScreamingUnderscores>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/escaped-tags")]
pub async fn echo_escaped_tags(body: Body<EscapedTags>) -> Result<Json<EscapedTags>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/status")]
pub async fn echo_status(body: Body<Status>) -> Result<Json<Status>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/shape")]
pub async fn echo_shape(body: Body<Shape>) -> Result<Json<Shape>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/camel-variants")]
pub async fn echo_camel_variants(body: Body<CamelVariants>) -> Result<Json<CamelVariants>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/pascal-variants")]
pub async fn echo_pascal_variants(body: Body<PascalVariants>) -> Result<Json<PascalVariants>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/snake-variants")]
pub async fn echo_snake_variants(body: Body<SnakeVariants>) -> Result<Json<SnakeVariants>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/kebab-variants")]
pub async fn echo_kebab_variants(body: Body<KebabVariants>) -> Result<Json<KebabVariants>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/screaming-variants")]
pub async fn echo_screaming_variants(body: Body<ScreamingVariants>) -> Result<Json<ScreamingVariants>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-camel-variant")]
pub async fn echo_odd_camel_variant(body: Body<OddCamelVariant>) -> Result<Json<OddCamelVariant>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-pascal-variant")]
pub async fn echo_odd_pascal_variant(body: Body<OddPascalVariant>) -> Result<Json<OddPascalVariant>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-snake-variant")]
pub async fn echo_odd_snake_variant(body: Body<OddSnakeVariant>) -> Result<Json<OddSnakeVariant>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-kebab-variant")]
pub async fn echo_odd_kebab_variant(body: Body<OddKebabVariant>) -> Result<Json<OddKebabVariant>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/odd-screaming-variant")]
pub async fn echo_odd_screaming_variant(body: Body<OddScreamingVariant>) -> Result<Json<OddScreamingVariant>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/serde-snake-fields")]
pub async fn echo_serde_snake_fields(body: Body<SerdeSnakeFields>) -> Result<Json<SerdeSnakeFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/serde-screaming-fields")]
pub async fn echo_serde_screaming_fields(body: Body<SerdeScreamingFields>) -> Result<Json<SerdeScreamingFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/serde-kebab-fields")]
pub async fn echo_serde_kebab_fields(body: Body<SerdeKebabFields>) -> Result<Json<SerdeKebabFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/serde-pascal-variant")]
pub async fn echo_serde_pascal_variant(body: Body<SerdePascalVariant>) -> Result<Json<SerdePascalVariant>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/serde-camel-variant")]
pub async fn echo_serde_camel_variant(body: Body<SerdeCamelVariant>) -> Result<Json<SerdeCamelVariant>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/serde-snake-variant")]
pub async fn echo_serde_snake_variant(body: Body<SerdeSnakeVariant>) -> Result<Json<SerdeSnakeVariant>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/raw-camel")]
pub async fn echo_raw_camel(body: Body<RawCamel>) -> Result<Json<RawCamel>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/raw-variant")]
pub async fn echo_raw_variant(body: Body<RawVariant>) -> Result<Json<RawVariant>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/role")]
pub async fn echo_role(body: Body<Role>) -> Result<Json<Role>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/access")]
pub async fn echo_access(body: Body<Access>) -> Result<Json<Access>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/wide-ints")]
pub async fn echo_wide_ints(body: Body<WideInts>) -> Result<Json<WideInts>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/formats")]
pub async fn echo_formats(body: Body<Formats>) -> Result<Json<Formats>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/lower-units")]
pub async fn echo_lower_units(body: Body<LowerUnits>) -> Result<Json<LowerUnits>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/upper-units")]
pub async fn echo_upper_units(body: Body<UpperUnits>) -> Result<Json<UpperUnits>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/pascal-units")]
pub async fn echo_pascal_units(body: Body<PascalUnits>) -> Result<Json<PascalUnits>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/camel-units")]
pub async fn echo_camel_units(body: Body<CamelUnits>) -> Result<Json<CamelUnits>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/snake-units")]
pub async fn echo_snake_units(body: Body<SnakeUnits>) -> Result<Json<SnakeUnits>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/screaming-units")]
pub async fn echo_screaming_units(body: Body<ScreamingUnits>) -> Result<Json<ScreamingUnits>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/kebab-units")]
pub async fn echo_kebab_units(body: Body<KebabUnits>) -> Result<Json<KebabUnits>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/screaming-kebab-units")]
pub async fn echo_screaming_kebab_units(body: Body<ScreamingKebabUnits>) -> Result<Json<ScreamingKebabUnits>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/lower-fields")]
pub async fn echo_lower_fields(body: Body<LowerFields>) -> Result<Json<LowerFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/upper-fields")]
pub async fn echo_upper_fields(body: Body<UpperFields>) -> Result<Json<UpperFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/screaming-kebab-fields")]
pub async fn echo_screaming_kebab_fields(body: Body<ScreamingKebabFields>) -> Result<Json<ScreamingKebabFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/serde-lower-fields")]
pub async fn echo_serde_lower_fields(body: Body<SerdeLowerFields>) -> Result<Json<SerdeLowerFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/command")]
pub async fn echo_command(body: Body<Command>) -> Result<Json<Command>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/activity")]
pub async fn echo_activity(body: Body<Activity>) -> Result<Json<Activity>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/notice")]
pub async fn echo_notice(body: Body<Notice>) -> Result<Json<Notice>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/frame")]
pub async fn echo_frame(body: Body<Frame>) -> Result<Json<Frame>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/loose")]
pub async fn echo_loose(body: Body<Loose>) -> Result<Json<Loose>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/point")]
pub async fn echo_point(body: Body<Point>) -> Result<Json<Point>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/triple")]
pub async fn echo_triple(body: Body<Triple>) -> Result<Json<Triple>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/nothing")]
pub async fn echo_nothing(body: Body<Nothing>) -> Result<Json<Nothing>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/marker")]
pub async fn echo_marker(body: Body<Marker>) -> Result<Json<Marker>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/tuple-fields")]
pub async fn echo_tuple_fields(body: Body<TupleFields>) -> Result<Json<TupleFields>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/sequences")]
pub async fn echo_sequences(body: Body<Sequences>) -> Result<Json<Sequences>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/comment")]
pub async fn echo_comment(body: Body<Comment>) -> Result<Json<Comment>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/generics")]
pub async fn echo_generics(body: Body<Generics>) -> Result<Json<Generics>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/flattened")]
pub async fn echo_flattened(body: Body<Flattened>) -> Result<Json<FlatEvent>, WireError> {
    Ok(Json(FlatEvent::Created { name: body.0.id.to_string(), stamps: body.0.meta.stamps }))
}

#[api(post, "/echo/expr")]
pub async fn echo_expr(body: Body<Expr>) -> Result<Json<Expr>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/folder")]
pub async fn echo_folder(body: Body<Folder>) -> Result<Json<Folder>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/one-tuple")]
pub async fn echo_one_tuple(body: Body<OneTuple>) -> Result<Json<OneTuple>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/split-field")]
pub async fn echo_split_field(body: Body<SplitField>) -> Result<Json<SplitField>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/split-rule")]
pub async fn echo_split_rule(body: Body<SplitRule>) -> Result<Json<SplitRule>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/split-role")]
pub async fn echo_split_role(body: Body<SplitRole>) -> Result<Json<SplitRole>, WireError> {
    Ok(Json(body.0))
}

/// A handler whose name is a raw identifier: its client function is `match`.
#[api(post, "/echo/raw-names")]
pub async fn r#match(body: Body<RawNames>) -> Result<Json<RawNames>, WireError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/document")]
pub async fn echo_document(body: Body<Document>) -> Result<Json<Document>, RuledError> {
    Ok(Json(body.0))
}

#[api(post, "/echo/measure")]
pub async fn echo_measure(body: Body<Measure>) -> Result<Json<Measure>, WireError> {
    Ok(Json(body.0))
}

/// Every echo endpoint.
#[api_router]
pub fn app() -> ApiRouter {
    ApiRouter::new()
        .endpoint(echo_primitives)
        .endpoint(echo_user_id)
        .endpoint(echo_email)
        .endpoint(echo_tags)
        .endpoint(echo_externals)
        .endpoint(echo_formats)
        .endpoint(echo_wide_ints)
        .endpoint(echo_containers)
        .endpoint(echo_optionals)
        .endpoint(echo_strict)
        .endpoint(echo_keyed)
        .endpoint(echo_patch)
        .endpoint(echo_skips)
        .endpoint(echo_renamed)
        .endpoint(echo_camel_fields)
        .endpoint(echo_pascal_fields)
        .endpoint(echo_snake_fields)
        .endpoint(echo_kebab_fields)
        .endpoint(echo_screaming_fields)
        .endpoint(echo_odd_camel_fields)
        .endpoint(echo_odd_pascal_fields)
        .endpoint(echo_odd_snake_capitals)
        .endpoint(echo_odd_snake_underscores)
        .endpoint(echo_odd_kebab_capitals)
        .endpoint(echo_odd_kebab_underscores)
        .endpoint(echo_odd_screaming_capitals)
        .endpoint(echo_odd_screaming_underscores)
        .endpoint(echo_escaped_tags)
        .endpoint(echo_status)
        .endpoint(echo_shape)
        .endpoint(echo_camel_variants)
        .endpoint(echo_pascal_variants)
        .endpoint(echo_snake_variants)
        .endpoint(echo_kebab_variants)
        .endpoint(echo_screaming_variants)
        .endpoint(echo_odd_camel_variant)
        .endpoint(echo_odd_pascal_variant)
        .endpoint(echo_odd_snake_variant)
        .endpoint(echo_odd_kebab_variant)
        .endpoint(echo_odd_screaming_variant)
        .endpoint(echo_serde_snake_fields)
        .endpoint(echo_serde_screaming_fields)
        .endpoint(echo_serde_kebab_fields)
        .endpoint(echo_serde_pascal_variant)
        .endpoint(echo_serde_camel_variant)
        .endpoint(echo_serde_snake_variant)
        .endpoint(echo_raw_camel)
        .endpoint(echo_raw_variant)
        .endpoint(echo_role)
        .endpoint(echo_access)
        .endpoint(echo_lower_units)
        .endpoint(echo_upper_units)
        .endpoint(echo_pascal_units)
        .endpoint(echo_camel_units)
        .endpoint(echo_snake_units)
        .endpoint(echo_screaming_units)
        .endpoint(echo_kebab_units)
        .endpoint(echo_screaming_kebab_units)
        .endpoint(echo_lower_fields)
        .endpoint(echo_upper_fields)
        .endpoint(echo_screaming_kebab_fields)
        .endpoint(echo_serde_lower_fields)
        .endpoint(echo_command)
        .endpoint(echo_activity)
        .endpoint(echo_notice)
        .endpoint(echo_frame)
        .endpoint(echo_loose)
        .endpoint(echo_point)
        .endpoint(echo_triple)
        .endpoint(echo_nothing)
        .endpoint(echo_marker)
        .endpoint(echo_tuple_fields)
        .endpoint(echo_sequences)
        .endpoint(echo_comment)
        .endpoint(echo_generics)
        .endpoint(echo_flattened)
        .endpoint(echo_expr)
        .endpoint(echo_folder)
        .endpoint(echo_one_tuple)
        .endpoint(echo_split_field)
        .endpoint(echo_split_rule)
        .endpoint(echo_split_role)
        .endpoint(r#match)
        .endpoint(echo_document)
        .endpoint(echo_measure)
}
