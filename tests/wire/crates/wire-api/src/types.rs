//! The API types whose JSON the conformance suite compares: one type per
//! wire shape, so that a disagreement points at the shape that causes it.
//!
//! Names whose conversion under a rename rule is easy to get wrong (capitals
//! in field names, extra underscores, raw identifiers) live in their own
//! `Odd*`, `Serde*` and `Raw*` types, so that a disagreement with serde
//! cannot hide the outcome of the well-behaved names next to them.
#![allow(non_snake_case, non_camel_case_types)]

use std::collections::{BTreeMap, BTreeSet, HashMap, HashSet, LinkedList, VecDeque};

use chrono::{DateTime, NaiveDate, NaiveDateTime, Utc};
use rust_decimal::Decimal;
use serde::{Deserialize, Serialize};
use url::Url;
use uuid::Uuid;
use wire_macros::{Api, ApiError};

/// Every primitive kind, with integers kept within 2^53.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Primitives {
    pub flag: bool,
    pub tiny: i8,
    pub byte: u8,
    pub short: i16,
    pub ushort: u16,
    pub int: i32,
    pub uint: u32,
    pub long: i64,
    pub ulong: u64,
    pub huge: i128,
    pub uhuge: u128,
    pub size: usize,
    pub isize: isize,
    pub single: f32,
    pub double: f64,
    pub text: String,
    pub boxed_text: Box<str>,
}

/// A lone float, for the values JSON has no number for.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Measure {
    pub value: f64,
}

/// A tuple newtype: its JSON is the inner value.
#[derive(Clone, Debug, PartialEq, Eq, Hash, Serialize, Deserialize, Api)]
pub struct UserId(pub Uuid);

/// A transparent struct: its JSON is the one field's value.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(transparent)]
pub struct Email {
    pub address: String,
}

/// A newtype around a list.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Tags(pub Vec<String>);

/// The outside types that vantrel knows.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Externals {
    pub id: Uuid,
    pub at: DateTime<Utc>,
    pub price: Decimal,
    pub extra: serde_json::Value,
    pub maybe_extra: Option<serde_json::Value>,
}

/// Integers wider than a JavaScript number holds, at their extremes: the
/// client generated with `wide-integers = "bigint"` reads and writes every
/// digit of them; the one generated without refuses those beyond 2^53
/// rather than rounding them.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct WideInts {
    pub long: i64,
    pub ulong: u64,
    pub huge: i128,
    pub uhuge: u128,
    pub size: usize,
    pub signed_size: isize,
    pub ids: Vec<u64>,
    pub by_id: BTreeMap<u64, i64>,
    pub maybe: Option<u128>,
}

/// The other outside types serde writes as text, each checked for its form.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Formats {
    pub day: NaiveDate,
    pub local: NaiveDateTime,
    pub link: Url,
    pub links: Vec<Url>,
}

/// Lists, boxes, maps and nested options.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Containers {
    pub list: Vec<i32>,
    pub boxed: Box<Externals>,
    pub hash: HashMap<String, u32>,
    pub btree: BTreeMap<String, Vec<Option<String>>>,
    pub nested_option: Option<Option<u32>>,
    pub option_list: Option<Vec<Option<i32>>>,
    pub list_of_lists: Vec<Vec<String>>,
    pub map_of_maps: BTreeMap<String, HashMap<String, bool>>,
    pub ids: Vec<UserId>,
    pub boxed_list: Box<Vec<Box<Email>>>,
}

fn default_count() -> u32 {
    7
}

/// Every way a field can be optional on the wire.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Optionals {
    pub required: String,
    pub nullable: Option<String>,
    #[serde(default)]
    pub defaulted: u32,
    #[serde(default = "default_count")]
    pub custom_default: u32,
    #[serde(default)]
    pub defaulted_list: Vec<String>,
    #[serde(default)]
    pub defaulted_option: Option<String>,
    #[serde(default, skip_serializing_if = "Option::is_none")]
    pub skipped: Option<String>,
    #[serde(skip_serializing_if = "Option::is_none")]
    pub skipped_without_default: Option<i32>,
    #[serde(skip_serializing_if = "std::option::Option::is_none")]
    pub skipped_full_path: Option<Tags>,
}

/// Unknown keys are refused by serde.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(deny_unknown_fields)]
pub struct Strict {
    pub a: u32,
    pub b: Option<String>,
}

/// Maps whose keys serde_json writes as strings. (Bool keys too, in newer
/// serde_json; the packaged 1.0.87 refuses to write them.)
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Keyed {
    pub by_id: BTreeMap<u32, String>,
    pub by_offset: BTreeMap<i64, bool>,
    pub by_uuid: BTreeMap<Uuid, u8>,
    pub by_role: HashMap<Role, u8>,
    pub by_user: HashMap<UserId, u8>,
}

/// A PATCH body: every field may be left out and reads as its default.
#[derive(Clone, Debug, Default, PartialEq, Serialize, Deserialize, Api)]
#[serde(default)]
pub struct Patch {
    pub name: Option<String>,
    pub count: u32,
    #[serde(skip_serializing_if = "Vec::is_empty")]
    pub tags: Vec<String>,
}

/// serde's skip attributes on fields.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Skips {
    pub kept: u32,
    #[serde(skip)]
    pub internal: u32,
    #[serde(default, skip_serializing_if = "String::is_empty")]
    pub note: String,
    #[serde(skip_deserializing)]
    pub computed: u32,
    #[serde(default, skip_serializing)]
    pub secret: Option<String>,
}

/// `rename` and `alias` on fields, including wire names that are not
/// TypeScript identifiers.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Renamed {
    #[serde(rename = "__a--b")]
    pub odd: u32,
    #[serde(rename = "content-type")]
    pub content_type: String,
    #[serde(rename = "2fa")]
    pub two_factor: bool,
    #[serde(rename = "with space")]
    pub spaced: i32,
    #[serde(rename = "ünïcode")]
    pub unicode: String,
    #[serde(rename = "$dollar")]
    pub dollar: u8,
    #[serde(alias = "old_name", alias = "older_name")]
    pub current_name: String,
    #[serde(rename = "renamed", alias = "legacy")]
    pub was_named: String,
    #[serde(rename = "back\\slash")]
    pub backslash: u32,
    #[serde(rename = "quo\"te")]
    pub quote: u32,
    #[serde(rename = "line\nbreak\r")]
    pub line_break: u32,
}

/// Tags that need escaping in a TypeScript string literal.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag")]
pub enum EscapedTags {
    #[serde(rename = "quo\"te")]
    Quote,
    #[serde(rename = "back\\slash")]
    Backslash { n: u32 },
    #[serde(rename = "line\nbreak")]
    LineBreak,
}

/// camelCase over snake_case field names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct CamelFields {
    pub user_id2: u32,
    pub first_name: String,
    pub x: bool,
    #[serde(rename = "kept_as_is")]
    pub overridden: u8,
}

/// PascalCase over snake_case field names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "PascalCase")]
pub struct PascalFields {
    pub user_id2: u32,
    pub first_name: String,
    pub x: bool,
}

/// snake_case over snake_case field names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "snake_case")]
pub struct SnakeFields {
    pub user_id2: u32,
    pub first_name: String,
    pub x: bool,
}

/// kebab-case over snake_case field names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "kebab-case")]
pub struct KebabFields {
    pub user_id2: u32,
    pub first_name: String,
    pub x: bool,
}

/// SCREAMING_SNAKE_CASE over snake_case field names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "SCREAMING_SNAKE_CASE")]
pub struct ScreamingFields {
    pub user_id2: u32,
    pub first_name: String,
    pub x: bool,
}

/// camelCase over field names with capitals and extra underscores.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct OddCamelFields {
    pub XMLParser: u32,
    pub __a__b: u32,
    pub trailing_: u32,
}

/// PascalCase over field names with capitals and extra underscores.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "PascalCase")]
pub struct OddPascalFields {
    pub XMLParser: u32,
    pub __a__b: u32,
    pub trailing_: u32,
}

/// snake_case over a field name with capitals.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "snake_case")]
pub struct OddSnakeCapitals {
    pub XMLParser: u32,
}

/// snake_case over a field name with leading and doubled underscores.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "snake_case")]
pub struct OddSnakeUnderscores {
    pub __a__b: u32,
}

/// kebab-case over a field name with capitals.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "kebab-case")]
pub struct OddKebabCapitals {
    pub XMLParser: u32,
}

/// kebab-case over a field name with leading and doubled underscores.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "kebab-case")]
pub struct OddKebabUnderscores {
    pub __a__b: u32,
}

/// SCREAMING_SNAKE_CASE over a field name with capitals.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "SCREAMING_SNAKE_CASE")]
pub struct OddScreamingCapitals {
    pub XMLParser: u32,
}

/// SCREAMING_SNAKE_CASE over a field name with leading and doubled
/// underscores.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "SCREAMING_SNAKE_CASE")]
pub struct OddScreamingUnderscores {
    pub __a__b: u32,
}

/// A unit-only enum: every variant is an object holding only `_tag`.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag")]
pub enum Status {
    Active,
    Suspended,
    #[serde(rename = "gone", alias = "Deleted")]
    Deleted,
}

/// A data-carrying enum with variant renames and per-variant field rules.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "snake_case")]
pub enum Shape {
    Circle {
        radius: f64,
    },
    RoundedRect {
        width: f64,
        height: f64,
        corner_radius: Option<f64>,
    },
    #[serde(rename = "dot")]
    Point,
    #[serde(rename_all = "camelCase")]
    Labeled {
        label_text: String,
        #[serde(default)]
        font_size: u32,
        #[serde(rename = "colour")]
        color: Option<String>,
        #[serde(default, skip_serializing_if = "Option::is_none")]
        note: Option<String>,
    },
}

/// camelCase over variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "camelCase")]
pub enum CamelVariants {
    XMLParser,
    UserId2,
    V2Name { some_field: u32 },
}

/// PascalCase over variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "PascalCase")]
pub enum PascalVariants {
    XMLParser,
    UserId2,
    V2Name { some_field: u32 },
}

/// snake_case over variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "snake_case")]
pub enum SnakeVariants {
    XMLParser,
    UserId2,
    V2Name { some_field: u32 },
}

/// kebab-case over variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "kebab-case")]
pub enum KebabVariants {
    XMLParser,
    UserId2,
    V2Name { some_field: u32 },
}

/// SCREAMING_SNAKE_CASE over variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "SCREAMING_SNAKE_CASE")]
pub enum ScreamingVariants {
    XMLParser,
    UserId2,
    V2Name { some_field: u32 },
}

/// camelCase over a variant name with an underscore.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "camelCase")]
pub enum OddCamelVariant {
    Odd_Name,
}

/// PascalCase over a variant name with an underscore.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "PascalCase")]
pub enum OddPascalVariant {
    Odd_Name,
}

/// snake_case over a variant name with an underscore.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "snake_case")]
pub enum OddSnakeVariant {
    Odd_Name,
}

/// kebab-case over a variant name with an underscore.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "kebab-case")]
pub enum OddKebabVariant {
    Odd_Name,
}

/// SCREAMING_SNAKE_CASE over a variant name with an underscore.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "SCREAMING_SNAKE_CASE")]
pub enum OddScreamingVariant {
    Odd_Name,
}

/// Field names whose serde conversion differs from word splitting: serde's
/// snake_case keeps `userName`, SCREAMING_SNAKE_CASE only upper-cases.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "snake_case")]
pub struct SerdeSnakeFields {
    pub userName: u32,
}

/// SCREAMING_SNAKE_CASE over `userName`, `_private` and `a_b_`.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "SCREAMING_SNAKE_CASE")]
pub struct SerdeScreamingFields {
    pub userName: u32,
    pub _private: u32,
    pub a_b_: u32,
}

/// kebab-case only replaces "_" with "-".
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "kebab-case")]
pub struct SerdeKebabFields {
    pub a_b_: u32,
}

/// PascalCase keeps a variant as written.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "PascalCase")]
pub enum SerdePascalVariant {
    Foo_Bar,
}

/// camelCase lower-cases a variant's first character only.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "camelCase")]
pub enum SerdeCamelVariant {
    Foo_Bar,
}

/// snake_case puts "_" before each capital and keeps the underscore.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "snake_case")]
pub enum SerdeSnakeVariant {
    Foo_Bar,
}

/// Raw identifiers: the wire name is the name after `r#`.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct RawNames {
    pub r#type: String,
    pub r#match: u32,
}

/// A raw identifier under a rename rule.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct RawCamel {
    pub r#loop_count: u32,
}

/// Raw variant names under a rename rule.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "snake_case")]
pub enum RawVariant {
    r#FooBar,
    r#match { r#type: u32 },
}

/// A unit-only enum without a tag: serde writes each variant as a bare
/// string.
#[derive(Clone, Debug, PartialEq, Eq, Hash, Serialize, Deserialize, Api)]
#[serde(rename_all = "snake_case")]
pub enum Role {
    Admin,
    SuperUser,
    ReadOnly,
}

/// A per-variant rename and aliases on bare-string variants: serde reads an
/// alias but always writes the variant's own name.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub enum Access {
    #[serde(alias = "administrator")]
    Admin,
    #[serde(rename = "read-only", alias = "ro", alias = "viewer")]
    ReadOnly,
    Guest,
}

/// lowercase over bare-string variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "lowercase")]
pub enum LowerUnits {
    UserId,
    XMLParser,
    V2Name,
}

/// UPPERCASE over bare-string variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "UPPERCASE")]
pub enum UpperUnits {
    UserId,
    XMLParser,
    V2Name,
}

/// PascalCase over bare-string variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "PascalCase")]
pub enum PascalUnits {
    UserId,
    XMLParser,
    V2Name,
}

/// camelCase over bare-string variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub enum CamelUnits {
    UserId,
    XMLParser,
    V2Name,
}

/// snake_case over bare-string variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "snake_case")]
pub enum SnakeUnits {
    UserId,
    XMLParser,
    V2Name,
}

/// SCREAMING_SNAKE_CASE over bare-string variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "SCREAMING_SNAKE_CASE")]
pub enum ScreamingUnits {
    UserId,
    XMLParser,
    V2Name,
}

/// kebab-case over bare-string variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "kebab-case")]
pub enum KebabUnits {
    UserId,
    XMLParser,
    V2Name,
}

/// SCREAMING-KEBAB-CASE over bare-string variant names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "SCREAMING-KEBAB-CASE")]
pub enum ScreamingKebabUnits {
    UserId,
    XMLParser,
    V2Name,
}

/// lowercase over snake_case field names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "lowercase")]
pub struct LowerFields {
    pub user_id2: u32,
    pub first_name: String,
    pub x: bool,
}

/// UPPERCASE over snake_case field names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "UPPERCASE")]
pub struct UpperFields {
    pub user_id2: u32,
    pub first_name: String,
    pub x: bool,
}

/// SCREAMING-KEBAB-CASE over snake_case field names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "SCREAMING-KEBAB-CASE")]
pub struct ScreamingKebabFields {
    pub user_id2: u32,
    pub first_name: String,
    pub x: bool,
}

/// serde's lowercase leaves field names as written, capitals included.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "lowercase")]
pub struct SerdeLowerFields {
    pub userName: u32,
}

/// The struct that newtype variants carry. Its own rename rule decides its
/// keys, also where an internal tag sits beside them.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct Extent {
    pub full_width: u32,
    pub full_height: u32,
}

/// Externally tagged (no serde attribute): a unit variant is its bare name,
/// every other variant an object whose only key is the name.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub enum Command {
    #[serde(rename = "quit")]
    Stop,
    Text(String),
    Resize(Extent),
    Grant(Role),
    Pair(i32, String),
    Move { x: i32, y: i32 },
    Empty {},
}

/// Internally tagged by `type`: a newtype variant's struct keys sit beside
/// the tag.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "type")]
pub enum Activity {
    Started,
    Progress { percent: u8, note: Option<String> },
    Resized(Extent),
}

/// Internally tagged by `kind`, with rules over variant and field names.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "kind", rename_all = "kebab-case")]
pub enum Notice {
    ReadReceipt,
    #[serde(rename_all = "camelCase")]
    PlainText { body_text: String },
    Sized(Extent),
}

/// Adjacently tagged: the name under `t`, the payload under `c`, and no `c`
/// for a unit variant.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "t", content = "c")]
pub enum Frame {
    Heartbeat,
    Data(String),
    Sized(Extent),
    Span(u32, u32),
    Cursor { x: i32, y: i32 },
}

/// Untagged: each variant is its payload alone, and a unit variant is null.
/// The payloads are JSON of different kinds, so that serde's trying the
/// variants in order never decides between two that fit.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(untagged)]
pub enum Loose {
    Named { name: String, size: u32 },
    Count(i32),
    Label(String),
    Range(i32, i32),
    Nothing,
}

/// A tuple struct: an array of two.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Point(pub i32, pub i32);

/// A tuple struct of three whose last element is optional, yet never absent.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Triple(pub String, pub bool, pub Option<u8>);

/// A tuple struct without fields: the empty array.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Nothing();

/// A unit struct: null.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Marker;

/// Fields of Rust tuple types, `()` among them, and of the tuple-like
/// structs above.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct TupleFields {
    pub pair: (i32, String),
    pub unit: (),
    pub pairs: Vec<(String, Option<u32>)>,
    pub point: Point,
    pub nothing: Nothing,
    pub marker: Marker,
}

/// Sets and the other sequences, which serde writes as arrays.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Sequences {
    pub set: HashSet<String>,
    pub ordered: BTreeSet<u32>,
    pub queue: VecDeque<i32>,
    pub linked: LinkedList<bool>,
}

/// A comment tree: a type that holds itself through a vector.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Comment {
    pub text: String,
    pub role: Role,
    pub replies: Vec<Comment>,
}

/// An expression: a recursive enum through boxes, in both variant forms.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "op", rename_all = "lowercase")]
pub enum Expr {
    Num { value: i32 },
    Add { left: Box<Expr>, right: Box<Expr> },
    Neg { inner: Box<Expr> },
}

/// Two types that hold each other, one through `Option<Box<_>>`.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Folder {
    pub name: String,
    pub files: Vec<FileEntry>,
}

#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct FileEntry {
    pub name: String,
    pub inside: Option<Box<Folder>>,
}

/// A one-element tuple, which serde writes as an array of one.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct OneTuple {
    pub single: (bool,),
}

/// Field names that differ between what serde writes and what it reads; a
/// name given for one direction only leaves the other as written.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct SplitField {
    #[serde(rename(serialize = "ser_name", deserialize = "de_name"))]
    pub name: String,
    #[serde(rename(deserialize = "only_de"))]
    pub other: u8,
    pub plain: u32,
}

/// A rename rule per direction; a plain `rename` holds for both.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all(serialize = "camelCase", deserialize = "snake_case"))]
pub struct SplitRule {
    pub user_id: u32,
    pub first_name: String,
    #[serde(rename = "kept")]
    pub overridden: u8,
}

/// A bare-string variant named differently in each direction.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub enum SplitRole {
    #[serde(rename(serialize = "ser_variant", deserialize = "de_variant"))]
    Both,
    Plain,
}

/// A document that names the other types, so that references between
/// schemas are exercised.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct Document {
    pub owner: UserId,
    pub contact: Option<Email>,
    pub tags: Tags,
    pub status: Status,
    pub shapes: Vec<Shape>,
    pub by_name: BTreeMap<String, Optionals>,
    #[serde(default, skip_serializing_if = "Option::is_none")]
    pub strict: Option<Strict>,
}

/// An API error with unit and data-carrying variants.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, ApiError)]
#[serde(tag = "_tag")]
pub enum WireError {
    #[status(404)]
    NotFound { id: Uuid, kind: String },
    #[status(409)]
    Conflict,
    /// A request field failed validation.
    #[status(422)]
    #[serde(rename_all = "camelCase")]
    InvalidInput {
        field_name: String,
        reason: Option<String>,
        #[serde(default)]
        hints: Vec<String>,
    },
    #[status(409)]
    #[serde(rename = "Gone")]
    Removed { at: DateTime<Utc> },
}

/// An API error whose variant names and fields follow container rules.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, ApiError)]
#[serde(tag = "_tag", rename_all = "SCREAMING_SNAKE_CASE")]
pub enum RuledError {
    #[status(400)]
    BadInput { detail_text: String },
    #[status(503)]
    #[serde(rename_all = "PascalCase")]
    Unavailable { retry_after: Option<u32> },
}

/// A page of any element type: one generic declaration used at several.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Page<T> {
    pub items: Vec<T>,
    pub next: Option<String>,
}

/// A tree of any value type: recursion through the generic type itself.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Tree<T> {
    pub value: T,
    pub children: Vec<Tree<T>>,
}

/// Two type parameters, one per variant, in serde's default representation.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub enum Either<L, R> {
    Left(L),
    Right { value: R },
}

/// A generic struct whose fields an internally tagged variant inlines.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Wrapper<T> {
    pub inner: T,
    pub count: u8,
}

#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "kind")]
pub enum Tagged<T> {
    Wrapped(Wrapper<T>),
    Empty,
}

/// A type parameter that only a skipped marker uses, and one that a marker
/// serde writes (as null) uses.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Typed<T> {
    pub id: u32,
    #[serde(skip)]
    pub marker: std::marker::PhantomData<T>,
}

#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Marked<T> {
    pub marker: std::marker::PhantomData<T>,
    pub x: u8,
}

/// A generic newtype as a map key.
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize, Api)]
pub struct Key<T>(pub T);

/// A parameter with a default, used without its argument.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Labelled<T = String> {
    pub label: T,
}

pub type Items<T> = Vec<T>;

/// Every use of the generic types above, each binding their parameters.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Generics {
    pub users: Page<UserId>,
    pub counts: Page<u8>,
    pub nested: Page<Page<bool>>,
    pub tree: Tree<String>,
    pub either: Vec<Either<u8, String>>,
    pub tagged: Vec<Tagged<Role>>,
    pub typed: Typed<Comment>,
    pub marked: Marked<bool>,
    pub keyed: BTreeMap<Key<u16>, bool>,
    pub labelled: Labelled,
    pub items: Items<i8>,
}

/// Fields that several types share, flattened into each.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct Stamps {
    pub created_at: u32,
    #[serde(default)]
    pub updated_by: Option<String>,
}

#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Meta<T> {
    pub owner: T,
    #[serde(flatten)]
    pub stamps: Stamps,
}

/// A struct with a flattened struct (itself flattening another, through a
/// type argument) and the rest of its keys in a map.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
pub struct Flattened {
    pub id: u8,
    #[serde(flatten)]
    pub meta: Meta<UserId>,
    #[serde(flatten)]
    pub extra: HashMap<String, serde_json::Value>,
}

/// A flattened struct inside a struct variant.
#[derive(Clone, Debug, PartialEq, Serialize, Deserialize, Api)]
#[serde(tag = "kind")]
pub enum FlatEvent {
    Created {
        name: String,
        #[serde(flatten)]
        stamps: Stamps,
    },
    Deleted,
}
