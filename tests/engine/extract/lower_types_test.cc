// Type lowering over small in-memory crates: the field types an API position
// accepts and the diagnostics for the rest, derive detection, declarations of
// every shape with their serde names and ids, aliases and their cycles,
// recursive types, and input built to exhaust the stack.
#include "engine/extract/lower_types.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lowering_fixture.h"

namespace vantrel::engine::extract {
namespace {

using testing::describe;
using testing::MemoryCrates;

// Root module path of the crate named "app" that most tests add; lower_named_decl and find_type
// take it to address declarations in src/lib.rs.
const ModulePath kApp{"app"};

// Builds the key the lowering uses in `types`: kind "type" with the module path followed by the
// name. For example, {"app", "models"} and "User" give the parts {"app", "models", "User"}.
model::SymbolId type_id(const ModulePath& module, const std::string& name) {
  std::vector<std::string> parts = module;
  parts.push_back(name);
  return model::SymbolId::from_parts("type", parts);
}

// Looks a declaration up by the same id as type_id. It returns nullptr when the declaration was
// never lowered, so callers assert on the result before dereferencing it.
const model::TypeDecl* find_type(ContractLowering& lowering, const ModulePath& module, const std::string& name) {
  auto it = lowering.types.find(type_id(module, name));
  return it == lowering.types.end() ? nullptr : &*it->second;
}

// Gives the fields of a Struct shape, or a shared empty vector for any other shape. Callers can
// then check size or emptiness without testing the shape first. The static gives the returned
// reference a lifetime beyond the call.
const std::vector<model::Field>& struct_fields(const model::TypeDecl& decl) {
  static const std::vector<model::Field> kNone;
  const auto* s = std::get_if<model::TypeShape::Struct>(&decl.shape.value);
  return s ? s->fields : kNone;
}

// Supporting declarations every field-type case can name.
constexpr const char* kPrelude = R"(
use chrono::{DateTime, Utc};
use uuid::Uuid;
use std::collections::HashMap;
#[derive(Api)] pub struct User { pub id: u32 }
#[derive(Api)] pub struct UserId(String);
#[derive(Api)] pub struct Page<T> { pub items: Vec<T> }
#[derive(Api)] pub struct Pair<'a, A, B = Vec<A>> { pub a: A, pub b: B, pub r: &'a str }
#[derive(Serialize)] pub struct Plain { pub x: u32 }
pub type Id = Uuid;
pub type Items<T> = Vec<T>;
pub type Users = Page<User>;
pub type A = B;
pub type B = A;
pub struct Vec2;
pub mod other { pub struct DateTime<T>(T); pub struct Local; }
)";

// One field-type case: the text of `type` becomes the only field of a Holder struct that is
// appended after kPrelude.
struct FieldCase {
  // Rust source text of the field type, pasted verbatim after `pub f: `.
  std::string type;
  std::string expected;  // describe() of the field type, or "" when the field is dropped
  // describe() of every diagnostic the holder should produce, in order; an empty list means none.
  std::vector<std::string> diagnostics;
};

// Checks two things per case: the lowered type of the single field, and the diagnostics raised
// while lowering Holder alone. In these cases an error drops the field and a warning keeps it. The
// quoted type in each message is printed from its tokens with no spaces, so `Vec<u8, u8>` reads
// `Vec<u8,u8>` and `&'a str` reads `&'astr`.
TEST(LowerTypeTest, FieldTypes) {
  // Worked examples from the list. `Pair<'static, u8>` drops the lifetime argument and fills the
  // default `B = Vec<A>` with A = u8, giving Named(Pair,U8,List(U8)). `Users` expands its alias to
  // Page<User>. `((bool))` unwraps to Bool. PhantomData lowers to an empty tuple. A bare
  // `DateTime` resolves through the prelude's `use chrono::{DateTime, Utc}`.
  const std::vector<FieldCase> cases = {
      {"Vec<Option<Box<User>>>", "List(Option(Named(User)))", {}},
      {"HashMap<String, i32>", "Map(String,I32)", {}},
      {"std::collections::BTreeMap<String, Vec<u8>>", "Map(String,List(U8))", {}},
      // serde_json writes integer, bool and uuid keys as strings; a wide
      // integer loses nothing there, so there is no imprecise-int warning.
      {"HashMap<u64, String>", "Map(U64,String)", {}},
      {"BTreeMap<bool, u8>", "Map(Bool,U8)", {}},
      {"HashMap<f64, String>", "",
       {"error[invalid-map-key] API map keys must be String, an integer, bool, Uuid, a newtype over one of them or an "
        "enum of unit variants (serde_json writes them as strings)"}},
      // A named key is checked once the whole contract is known.
      {"HashMap<UserId, String>", "Map(Named(UserId),String)", {}},
      // serde writes sets and the other sequences as arrays.
      {"VecDeque<u8>", "List(U8)", {}},
      {"std::collections::HashSet<u8>", "List(U8)", {}},
      {"BTreeSet<Option<u8>>", "List(Option(U8))", {}},
      {"indexmap::IndexSet<String>", "List(String)", {}},
      {"LinkedList<u8>", "List(U8)", {}},
      {"Vec<u8, u8>",
       "",
       {"error[unresolved-type] cannot resolve `Vec<u8,u8>` in an API position; derive Api on it (in this workspace) "
        "or use a supported type"}},
      {"[u8; 4]",
       "",
       {"error[unresolved-type] cannot resolve `[u8;4]` in an API position; use a supported API type"}},
      // serde writes tuples as arrays and `()` as null.
      {"(u8, (String,), ())", "Tuple(U8,Tuple(String),Tuple())", {}},
      {"Option<&'a str>",
       "",
       {"error[unresolved-type] cannot resolve `&'astr` in an API position; use a supported API type"}},
      {"<User as Trait>::X",
       "",
       {"error[unresolved-type] cannot resolve `<UserasTrait>::X` in an API position; use a supported API type"}},
      {"i64",
       "I64",
       {"warning[imprecise-int] `i64` maps to TypeScript `number`: a value beyond 2^53 fails to decode in the client; consider "
        "i32/u32, a string-typed newtype, or `wide-integers = \"bigint\"` for the package in vantrel.toml"}},
      {"usize",
       "Usize",
       {"warning[imprecise-int] `usize` maps to TypeScript `number`: a value beyond 2^53 fails to decode in the client; consider "
        "i32/u32, a string-typed newtype, or `wide-integers = \"bigint\"` for the package in vantrel.toml"}},
      {"i32", "I32", {}},
      {"f64", "F64", {}},
      {"((bool))", "Bool", {}},
      {"String", "String", {}},
      {"str", "String", {}},
      {"std::string::String", "String", {}},
      {"alloc::string::String", "String", {}},
      {"char",
       "",
       {"error[unresolved-type] cannot resolve `char` in an API position; derive Api on it (in this workspace) or "
        "use a supported type"}},
      {"chrono::DateTime<Utc>", "External(DateTimeUtc)", {}},
      {"DateTime<chrono::Utc>", "External(DateTimeUtc)", {}},
      {"DateTime<Local>", "", {"error[invalid-datetime] only chrono::DateTime<Utc> is supported"}},
      {"other::DateTime<Utc>",
       "",
       {"error[unresolved-type] cannot resolve `other::DateTime<Utc>` in an API position; use "
        "chrono::DateTime<Utc>"}},
      {"DateTime", "External(DateTimeUtc)", {}},
      {"Uuid", "External(Uuid)", {}},
      {"uuid::Uuid", "External(Uuid)", {}},
      {"::uuid::Uuid", "External(Uuid)", {}},
      {"rust_decimal::Decimal", "External(Decimal)", {}},
      {"serde_json::Value", "External(JsonValue)", {}},
      {"serde_json::value::Value",
       "",
       {"error[unresolved-type] cannot resolve `serde_json::value::Value` in an API position; derive Api on it (in "
        "this workspace) or use a supported type"}},
      {"Id", "External(Uuid)", {}},
      {"A", "", {"error[alias-cycle] type alias cycle while resolving `A`"}},
      {"Plain", "", {"error[missing-api-derive] `Plain` is used in an API position but does not derive Api or ApiError"}},
      // Generic types: one declaration, its arguments at each use.
      {"Page<User>", "Named(Page,Named(User))", {}},
      {"Page<Page<Option<u8>>>", "Named(Page,Named(Page,Option(U8)))", {}},
      {"Pair<'static, u8>", "Named(Pair,U8,List(U8))", {}},
      {"Pair<u8, String>", "Named(Pair,U8,String)", {}},
      {"Items<User>", "List(Named(User))", {}},
      {"Users", "Named(Page,Named(User))", {}},
      {"std::marker::PhantomData<User>", "Tuple()", {}},
      {"Page",
       "",
       {"error[unresolved-type] cannot resolve `Page` in an API position; `Page` has 1 type parameter"}},
      {"Page<User, User>",
       "",
       {"error[unresolved-type] cannot resolve `Page<User,User>` in an API position; `Page` has 1 type parameter"}},
      {"Items",
       "",
       {"error[unresolved-type] cannot resolve `Items` in an API position; `Items` has 1 type parameter"}},
      {"Vec2",
       "",
       {"error[missing-api-derive] `Vec2` is used in an API position but does not derive Api or ApiError"}},
      {"crate::User", "Named(User)", {}},
      {"self::UserId", "Named(UserId)", {}},
  };
  // Each case gets a fresh MemoryCrates, so types, queue entries and diagnostics from one case
  // cannot reach the next.
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.type);
    MemoryCrates crates;
    // The prelude comes first so that every name a case uses is declared in the same file as
    // Holder.
    crates.add_crate("app", {{"src/lib.rs", std::string(kPrelude) + "#[derive(Api)] pub struct Holder { pub f: " +
                                                c.type + " }\n"}});
    ContractLowering& lowering = crates.lowering();
    // Only Holder is lowered; types it names are queued and never drained here, so their own
    // problems do not appear in the diagnostics.
    lowering.lower_named_decl(kApp, "Holder");
    // Only the holder's own diagnostics: queued declarations are not drained.
    const model::TypeDecl* holder = find_type(lowering, kApp, "Holder");
    ASSERT_NE(holder, nullptr);
    const auto& fields = struct_fields(*holder);
    // A dropped field leaves fields empty, which is compared as "" against the expected text.
    EXPECT_EQ(fields.empty() ? "" : describe(fields[0].ty), c.expected);
    // Vector equality makes both the count and the order of diagnostics part of each case.
    EXPECT_EQ(describe(lowering.diagnostics), c.diagnostics);
  }
}

// Diagnostic spans must cover just the part of the field type that breaks a rule, not the whole
// field.
TEST(LowerTypeTest, DiagnosticSpansPointAtTheOffendingType) {
  MemoryCrates crates;
  crates.add_crate("app", {{"src/lib.rs",
                            "#[derive(Api)] pub struct Holder {\n"
                            "  pub a: HashMap<f32, String>,\n"
                            "  pub b: Option<&'a str>,\n"
                            "  pub c: chrono::DateTime<Local>,\n"
                            "}\n"}});
  ContractLowering& lowering = crates.lowering();
  lowering.lower_named_decl(kApp, "Holder");
  // One diagnostic per field, in field order: the f32 key, the reference, and the non-Utc
  // DateTime.
  ASSERT_EQ(lowering.diagnostics.size(), 3u);
  std::vector<std::string> texts;
  for (const model::Diagnostic& d : lowering.diagnostics) {
    // The span is optional on a diagnostic; every one raised here must carry it before text_at may
    // read it.
    ASSERT_TRUE(d.span);
    // Span files are named by crate followed by the path inside the crate.
    EXPECT_EQ(d.span->file, "app/src/lib.rs");
    // text_at returns the source text a span covers, with its original spacing.
    texts.push_back(crates.text_at(*d.span));
  }
  // The map error points only at the key `f32`, not at the whole HashMap. The reference keeps its
  // source spaces, unlike the quoted text in its message.
  EXPECT_EQ(texts, (std::vector<std::string>{"f32", "&'a str", "chrono::DateTime<Local>"}));
}

// api_item_kind matches derive paths by their last segment, so `vantrel::Api` counts as Api. When
// two kinds appear, the later one wins, both inside one derive list and across separate derive
// attributes.
TEST(ApiItemKindTest, DerivesByLastSegmentLastOneWins) {
  struct Case {
    // Source of a single item in src/lib.rs.
    std::string source;
    // nullopt when the item is not an Api item. The cases show this for: a derive without Api or
    // ApiError, a name-value derive, a fn or type alias, and a derive inside cfg_attr.
    std::optional<ApiKind> expected;
  };
  const std::vector<Case> cases = {
      {"#[derive(Api)] struct X;", ApiKind::Api},
      {"#[derive(vantrel::Api)] enum X { A }", ApiKind::Api},
      {"#[derive(Debug, ApiError)] enum X { A }", ApiKind::ApiError},
      {"#[derive(Api, ApiError)] enum X { A }", ApiKind::ApiError},
      {"#[derive(ApiError)] #[derive(Api)] struct X;", ApiKind::Api},
      {"#[derive(Api, 1 + ApiError)] struct X;", ApiKind::Api},  // parsing stops, what was read stays
      {"#[derive(Serialize)] struct X;", std::nullopt},
      {"#[derive = \"Api\"] struct X;", std::nullopt},
      {"#[derive(Api)] fn x() {}", std::nullopt},
      {"#[derive(Api)] type X = u8;", std::nullopt},
      {"#[cfg_attr(test, derive(Api))] struct X;", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    MemoryCrates crates;
    crates.add_crate("app", {{"src/lib.rs", c.source}});
    // The module map is read only after lowering() has been called on the same crates.
    crates.lowering();
    // Each source holds one item, so the root module must contain exactly that item at index 0.
    const ModuleData* root = crates.map().find(kApp);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->contents->items.size(), 1u);
    EXPECT_EQ(api_item_kind(root->contents->items[0]), c.expected);
  }
}

// `mod models;` places User in module app::models, read from src/models.rs. Its ids and rust_path
// therefore carry both segments.
TEST(LowerDeclTest, StructFieldsNamesOptionalityDocsIdsAndSpans) {
  MemoryCrates crates;
  crates.add_crate("app", {{"src/lib.rs", "mod models;"},
                           {"src/models.rs",
                            "/// A user.\n"
                            "#[derive(Api)]\n"
                            "#[serde(rename_all = \"camelCase\")]\n"
                            "pub struct User {\n"
                            "    /// The id.\n"
                            "    pub user_id: u32,\n"
                            "    #[serde(rename = \"mail\")]\n"
                            "    pub email_address: String,\n"
                            "    pub nick: Option<String>,\n"
                            "    #[serde(default)]\n"
                            "    pub bio: Option<String>,\n"
                            "    #[serde(default)]\n"
                            "    pub age: u32,\n"
                            "    #[serde(skip_serializing_if = \"Option::is_none\")]\n"
                            "    pub site: Option<String>,\n"
                            "}\n"}});
  ContractLowering& lowering = crates.lowering();
  const ModulePath models{"app", "models"};
  lowering.lower_named_decl(models, "User");
  // On failure the message prints the described diagnostics, so an unexpected one is visible in
  // the test log.
  EXPECT_TRUE(lowering.diagnostics.empty()) << ::testing::PrintToString(describe(lowering.diagnostics));
  const model::TypeDecl* user = find_type(lowering, models, "User");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->rust_path, (std::vector<std::string>{"app", "models", "User"}));
  EXPECT_EQ(user->ts_name, "User");
  EXPECT_EQ(user->docs, "A user.");
  // The name span covers only the identifier; the full span begins at the doc comment.
  EXPECT_EQ(crates.text_at(user->spans.name), "User");
  EXPECT_EQ(crates.text_at(user->spans.full).substr(0, 12), "/// A user.\n");
  // spans.attr is left empty for this declaration.
  EXPECT_FALSE(user->spans.attr);

  struct Expected {
    std::string rust, wire;
    model::Optionality optionality;
  };
  using O = model::Optionality;
  // rename_all camelCase turns user_id into userId, and an explicit rename overrides it
  // (email_address becomes mail). The optionality values follow from the attributes: Option alone
  // gives Nullable, and Option with default gives OptionalNullable. default on a non-Option gives
  // Optional, and skip_serializing_if on an Option gives OptionalNullable.
  const std::vector<Expected> expected = {{"user_id", "userId", O::Required},   {"email_address", "mail", O::Required},
                                          {"nick", "nick", O::Nullable},        {"bio", "bio", O::OptionalNullable},
                                          {"age", "age", O::Optional},          {"site", "site", O::OptionalNullable}};
  const auto& fields = struct_fields(*user);
  ASSERT_EQ(fields.size(), expected.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].rust_name, expected[i].rust);
    EXPECT_EQ(fields[i].wire_name, expected[i].wire);
    EXPECT_EQ(fields[i].optionality, expected[i].optionality) << expected[i].rust;
    // Field ids join three parts: the declaration's path joined with "::", the container name (the
    // struct name here, the variant name for enum fields), and the Rust field name.
    EXPECT_EQ(fields[i].id, model::SymbolId::from_parts("field", {"app::models::User", "User", expected[i].rust}));
  }
  // fields[2] is nick: Option is recorded in optionality, and its element type becomes the field
  // type.
  EXPECT_EQ(describe(fields[2].ty), "String");  // the T of Option<T>
  EXPECT_EQ(fields[0].docs, "The id.");
  EXPECT_EQ(crates.text_at(fields[0].spans.name), "user_id");
  // The full field span runs from the doc comment to the end of the type and stops before the
  // comma.
  EXPECT_EQ(crates.text_at(fields[0].spans.full), "/// The id.\n    pub user_id: u32");
}

// Inside a generic declaration, references to its own type parameters lower to Param entries
// rather than named types.
TEST(LowerDeclTest, GenericDeclarationsReferToTheirParameters) {
  MemoryCrates crates;
  crates.add_crate("app", {{"src/lib.rs", R"(
pub trait Store { type Key; }
#[derive(Api)] pub struct Tree<'a, T: Clone, const_like> where T: Send {
  pub value: T,
  pub children: Vec<Tree<'a, T, const_like>>,
  pub tag: Option<const_like>,
  #[serde(skip)] pub marker: std::marker::PhantomData<&'a ()>,
}
#[derive(Api)] pub enum Either<L, R> { Left(L), Right { value: R } }
#[derive(Api)] pub struct Keyed<S: Store> { pub key: S::Key }
)"}});
  ContractLowering& lowering = crates.lowering();
  for (const char* name : {"Tree", "Either", "Keyed"}) lowering.lower_named_decl(kApp, name);

  const model::TypeDecl* tree = find_type(lowering, kApp, "Tree");
  ASSERT_NE(tree, nullptr);
  // The lifetime 'a is not a type parameter. Bounds and the where clause leave the names
  // unchanged.
  EXPECT_EQ(tree->type_params, (std::vector<std::string>{"T", "const_like"}));
  std::vector<std::string> types;
  for (const model::Field& field : struct_fields(*tree)) types.push_back(describe(field.ty));
  // Only three fields remain because the serde(skip) marker is dropped. The recursive Vec<Tree<'a,
  // T, const_like>> also loses its lifetime argument.
  EXPECT_EQ(types, (std::vector<std::string>{"Param(T)", "List(Named(Tree,Param(T),Param(const_like)))",
                                             "Param(const_like)"}));

  const model::TypeDecl* either = find_type(lowering, kApp, "Either");
  ASSERT_NE(either, nullptr);
  const auto& variants = std::get<model::TypeShape::Enum>(either->shape.value).variants;
  ASSERT_EQ(variants.size(), 2u);
  // A tuple variant keeps its types in elements, while a named-field variant keeps them in fields.
  EXPECT_EQ(describe(variants[0].elements.at(0)), "Param(L)");
  EXPECT_EQ(describe(variants[1].fields.at(0).ty), "Param(R)");

  // An associated type of a parameter is refused where it is written.
  EXPECT_EQ(describe(lowering.diagnostics),
            std::vector<std::string>{
                "error[unresolved-type] cannot resolve `S::Key` in an API position; an associated type of a type "
                "parameter is known only where the generic type is used; use the parameter itself or a concrete "
                "type"});
  // The span points at the associated type in Keyed, where it is written.
  EXPECT_EQ(crates.text_at(*lowering.diagnostics[0].span), "S::Key");
}

// Covers newtypes, transparent structs, the serde naming rules of enums and their variant kinds,
// and a self-referencing struct.
TEST(LowerDeclTest, ShapesOfEveryKind) {
  MemoryCrates crates;
  crates.add_crate("app", {{"src/lib.rs",
                            "#[derive(Api)] pub struct Id(uuid::Uuid);\n"
                            "#[derive(Api)] #[serde(transparent)] pub struct Wrapped { inner: Vec<u8> }\n"
                            "#[derive(Api)] #[serde(tag = \"_tag\", rename_all = \"snake_case\", rename_all_fields = "
                            "\"camelCase\")]\n"
                            "pub enum Event {\n"
                            "  UserJoined { user_name: String },\n"
                            "  #[serde(rename = \"gone\")] UserLeft,\n"
                            "  #[serde(rename_all = \"kebab-case\")] Renamed { old_name: String },\n"
                            "  Tuple(u8),\n"
                            "  Empty {},\n"
                            "}\n"
                            "#[derive(Api)] pub struct Node { children: Vec<Node> }\n"}});
  ContractLowering& lowering = crates.lowering();
  for (const char* name : {"Id", "Wrapped", "Event", "Node"}) lowering.lower_named_decl(kApp, name);
  // Draining lowers whatever the four declarations queued; the recursive Node must still end up as
  // one declaration.
  lowering.drain_type_queue();

  const model::TypeDecl* id = find_type(lowering, kApp, "Id");
  ASSERT_NE(id, nullptr);
  // A tuple struct with one field becomes a Newtype of that field's type.
  EXPECT_EQ(describe(std::get<model::TypeShape::Newtype>(id->shape.value).inner), "External(Uuid)");
  const model::TypeDecl* wrapped = find_type(lowering, kApp, "Wrapped");
  ASSERT_NE(wrapped, nullptr);
  // serde(transparent) on a one-field named struct also gives a Newtype, of the field's type.
  EXPECT_EQ(describe(std::get<model::TypeShape::Newtype>(wrapped->shape.value).inner), "List(U8)");

  const model::TypeDecl* event = find_type(lowering, kApp, "Event");
  ASSERT_NE(event, nullptr);
  const auto& variants = std::get<model::TypeShape::Enum>(event->shape.value).variants;
  ASSERT_EQ(variants.size(), 5u);
  // rename_all snake_case names the variants (UserJoined becomes user_joined), and
  // rename_all_fields camelCase names their fields (user_name becomes userName).
  EXPECT_EQ(variants[0].wire_name, "user_joined");
  EXPECT_EQ(variants[0].fields.at(0).wire_name, "userName");
  // Enum field ids use the variant name as the middle part, as struct fields use the struct name.
  EXPECT_EQ(variants[0].fields.at(0).id, model::SymbolId::from_parts("field", {"app::Event", "UserJoined", "user_name"}));
  EXPECT_EQ(variants[0].id, model::SymbolId::from_parts("enum_variant", {"app::Event", "UserJoined"}));
  // An explicit rename on a variant overrides the enum-wide rename_all.
  EXPECT_EQ(variants[1].wire_name, "gone");
  EXPECT_TRUE(variants[1].fields.empty());
  // A variant's own rename_all kebab-case overrides rename_all_fields, so old_name becomes
  // old-name.
  EXPECT_EQ(variants[2].fields.at(0).wire_name, "old-name");
  // What a variant holds decides its JSON where the fields cannot tell.
  EXPECT_EQ(model::kind_of(variants[1]), model::VariantKind::Unit);
  EXPECT_EQ(variants[3].kind, model::VariantKind::Newtype);
  EXPECT_EQ(describe(variants[3].elements.at(0)), "U8");
  EXPECT_EQ(variants[4].kind, model::VariantKind::Struct);
  EXPECT_EQ(std::get<model::TypeShape::Enum>(event->shape.value).repr, model::EnumRepr{});
  EXPECT_EQ(describe(lowering.diagnostics), std::vector<std::string>{});

  // A recursive type is lowered once and refers to itself by id.
  const model::TypeDecl* node = find_type(lowering, kApp, "Node");
  ASSERT_NE(node, nullptr);
  const auto& children = struct_fields(*node).at(0).ty;
  EXPECT_EQ(describe(children), "List(Named(Node))");
  // Unwraps List to Named and checks that its id is Node's own id, not a second declaration.
  EXPECT_EQ(std::get<model::TypeExpr::Named>(std::get<model::TypeExpr::List>(children.value).inner->value).id,
            node->id);
}

// Each serde attribute set maps to one EnumRepr: none gives external, tag gives internal, tag with
// content gives adjacent, and untagged gives untagged.
TEST(LowerDeclTest, EnumRepresentationsAsSerdeWritesThem) {
  struct Case {
    std::string attrs;
    model::EnumRepr repr;
  };
  const Case cases[] = {
      {"", model::EnumRepr::external()},
      {"#[serde(tag = \"type\")]", model::EnumRepr::internal("type")},
      {"#[serde(tag = \"t\", content = \"c\")]", model::EnumRepr::adjacent("t", "c")},
      {"#[serde(untagged)]", model::EnumRepr::untagged()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    MemoryCrates crates;
    // A unit variant plus a named-field variant, which every listed representation accepts without
    // diagnostics.
    crates.add_crate("app", {{"src/lib.rs", "#[derive(Api)] " + c.attrs + " pub enum X { A, B { b: u8 } }\n"}});
    ContractLowering& lowering = crates.lowering();
    lowering.lower_named_decl(kApp, "X");
    EXPECT_EQ(describe(lowering.diagnostics), std::vector<std::string>{});
    const model::TypeDecl* x = find_type(lowering, kApp, "X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(std::get<model::TypeShape::Enum>(x->shape.value).repr, c.repr);
  }
}

// Tests the names used when writing and when reading, which can differ through
// serialize/deserialize forms, plus the shapes of tuple and unit structs.
TEST(LowerDeclTest, NamesForWritingAndReadingTuplesAndUnitStructs) {
  MemoryCrates crates;
  crates.add_crate("app", {{"src/lib.rs",
                            "#[derive(Api)] #[serde(rename_all(serialize = \"camelCase\", deserialize = "
                            "\"SCREAMING-KEBAB-CASE\"))]\n"
                            "pub struct S { user_id: u8, #[serde(rename(serialize = \"out\"))] inner_name: u8,\n"
                            "  #[serde(rename = \"same\")] both: u8 }\n"
                            "#[derive(Api)] #[serde(rename_all = \"lowercase\")]\n"
                            "pub enum Role { #[serde(alias = \"administrator\", rename(deserialize = \"adm\"))] Admin, ReadOnly }\n"
                            "#[derive(Api)] pub struct Pair(u8, String);\n"
                            "#[derive(Api)] pub struct Nothing();\n"
                            "#[derive(Api)] pub struct Marker;\n"
                            "#[derive(Api)] #[serde(tag = \"t\")] pub enum Bad { A(u8, u8), B }\n"}});
  ContractLowering& lowering = crates.lowering();
  for (const char* name : {"S", "Role", "Pair", "Nothing", "Marker", "Bad"}) lowering.lower_named_decl(kApp, name);

  const auto& fields = struct_fields(*find_type(lowering, kApp, "S"));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].wire_name, "userId");
  // The deserialize rule SCREAMING-KEBAB-CASE gives the reading name: user_id becomes USER-ID.
  EXPECT_EQ(fields[0].de_name, "USER-ID");
  // rename(serialize) changes only the written name; the reading name still comes from the
  // deserialize rename_all.
  EXPECT_EQ(fields[1].wire_name, "out");
  EXPECT_EQ(fields[1].de_name, "INNER-NAME");
  EXPECT_EQ(fields[2].wire_name, "same");
  // A plain rename sets both directions, so no separate reading name is kept.
  EXPECT_EQ(fields[2].de_name, std::nullopt);

  const auto& role = std::get<model::TypeShape::Enum>(find_type(lowering, kApp, "Role")->shape.value).variants;
  ASSERT_EQ(role.size(), 2u);
  EXPECT_EQ(role[0].wire_name, "admin");
  // The written name comes from rename_all lowercase and the reading name from
  // rename(deserialize). The alias is kept as a separate list.
  EXPECT_EQ(role[0].de_name, "adm");
  EXPECT_EQ(role[0].aliases, std::vector<std::string>{"administrator"});
  // lowercase inserts no separator, so ReadOnly becomes readonly.
  EXPECT_EQ(role[1].wire_name, "readonly");

  // A tuple struct with two or more fields keeps the Tuple shape with its element types in order.
  EXPECT_EQ(find_type(lowering, kApp, "Pair")->shape,
            (model::TypeShape{model::TypeShape::Tuple{{model::TypeExpr::primitive(model::Primitive::U8),
                                                       model::TypeExpr::primitive(model::Primitive::String)}}}));
  EXPECT_EQ(find_type(lowering, kApp, "Nothing")->shape, (model::TypeShape{model::TypeShape::Tuple{}}));
  // A unit struct is a Newtype over the empty tuple, which serde writes as null.
  EXPECT_EQ(find_type(lowering, kApp, "Marker")->shape,
            (model::TypeShape{model::TypeShape::Newtype{model::TypeExpr::tuple({})}}));

  // serde_derive refuses a tuple variant in an internally tagged enum; the
  // other variants stay.
  EXPECT_EQ(describe(lowering.diagnostics),
            std::vector<std::string>{"error[invalid-api-item] Api enums tagged with serde tag cannot have tuple "
                                     "variants: serde has no place for the tag in an array"});
  // Only B remains in Bad; the rejected tuple variant A is left out of the enum.
  EXPECT_EQ(std::get<model::TypeShape::Enum>(find_type(lowering, kApp, "Bad")->shape.value).variants.size(), 1u);
}

// ApiError enums keep only the variants that have a valid status. NotAnEnum adds no ErrorDecl and
// none of the three diagnostics.
TEST(LowerDeclTest, ErrorEnumsWithStatuses) {
  MemoryCrates crates;
  crates.add_crate("app", {{"src/lib.rs",
                            "/// Failures.\n"
                            "#[derive(ApiError)] #[serde(tag = \"_tag\")]\n"
                            "pub enum UserError {\n"
                            "  #[status(404)] NotFound,\n"
                            "  #[status(409)] #[serde(rename = \"Taken\")] Conflict { name: String },\n"
                            "  Missing,\n"
                            "  #[status(700)] Bad,\n"
                            "  #[status(400)] Tuple(u8),\n"
                            "}\n"
                            "#[derive(ApiError)] pub struct NotAnEnum;\n"}});
  ContractLowering& lowering = crates.lowering();
  lowering.lower_named_decl(kApp, "UserError");
  lowering.lower_named_decl(kApp, "NotAnEnum");
  ASSERT_EQ(lowering.errors.size(), 1u);
  const model::ErrorDecl& error = lowering.errors.begin()->second;
  // Error ids use kind "error" with path segments, while variant ids use "error_variant" with the
  // path joined by "::".
  EXPECT_EQ(error.id, model::SymbolId::from_parts("error", {"app", "UserError"}));
  EXPECT_EQ(error.docs, "Failures.");
  // NotFound and Conflict remain; Missing, Bad and Tuple each raised a diagnostic and were left
  // out.
  ASSERT_EQ(error.variants.size(), 2u);
  EXPECT_EQ(error.variants[0].tag, "NotFound");
  EXPECT_EQ(error.variants[0].status, 404);
  EXPECT_EQ(error.variants[0].id, model::SymbolId::from_parts("error_variant", {"app::UserError", "NotFound"}));
  // The tag follows the serde rename, while rust_name keeps the Rust identifier.
  EXPECT_EQ(error.variants[1].tag, "Taken");
  EXPECT_EQ(error.variants[1].rust_name, "Conflict");
  EXPECT_EQ(error.variants[1].status, 409);
  EXPECT_EQ(error.variants[1].fields.at(0).wire_name, "name");
  EXPECT_EQ(describe(lowering.diagnostics),
            (std::vector<std::string>{
                "error[invalid-api-item] ApiError variants require #[status(...)], e.g. #[status(404)]",
                "error[invalid-api-item] ApiError statuses must be in the 400..=599 range",
                "error[invalid-api-item] ApiError enum variants must be unit or named-field variants",
            }));
}

// Variant tags must be usable as TypeScript class names. "taken" from kebab-case passes, while
// "not-found" and the reserved word "delete" are refused along with their variants.
TEST(LowerDeclTest, ErrorTagsMustNameATypeScriptClass) {
  MemoryCrates crates;
  crates.add_crate("app", {{"src/lib.rs",
                            "#[derive(ApiError)] #[serde(tag = \"_tag\", rename_all = \"kebab-case\")]\n"
                            "pub enum Kebab { #[status(404)] NotFound, #[status(409)] Taken }\n"
                            "#[derive(ApiError)] #[serde(tag = \"_tag\")]\n"
                            "pub enum Lower { #[status(400)] #[serde(rename = \"delete\")] Delete, #[status(401)] Denied }\n"}});
  ContractLowering& lowering = crates.lowering();
  lowering.lower_named_decl(kApp, "Kebab");
  lowering.lower_named_decl(kApp, "Lower");
  std::vector<std::string> tags;
  for (const auto& [id, error] : lowering.errors) {
    for (const model::ErrorVariant& v : error->variants) tags.push_back(v.tag);
  }
  // Sorted because the test does not rely on the order in which `errors` yields the two enums.
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(tags, (std::vector<std::string>{"Denied", "taken"}));
  EXPECT_EQ(describe(lowering.diagnostics),
            (std::vector<std::string>{
                "error[invalid-api-item] ApiError variant tag `not-found` cannot name a generated TypeScript error "
                "class; rename it to an identifier such as `NotFound`",
                "error[invalid-api-item] ApiError variant tag `delete` cannot name a generated TypeScript error "
                "class; rename it to an identifier such as `Delete`",
            }));
}

// A declaration that breaks a rule still gets an entry in types, as a Struct with no fields, next
// to exactly one diagnostic.
TEST(LowerDeclTest, RuleBreakersKeepTheirProvisionalForm) {
  struct Case {
    std::string source;
    std::string diagnostic;
    std::string span_text;
  };
  const std::vector<Case> cases = {
      {"#[derive(Api)] pub struct X<const N: usize> { items: Vec<u8> }",
       "error[invalid-api-item] Api types cannot have const parameters; a schema has no place for them",
       "const N: usize"},
      {"#[derive(Api)] #[serde(transparent)] pub struct X(u8, u8);",
       "error[invalid-api-item] serde transparent Api structs must contain exactly one field", "X"},
      {"#[derive(Api)] pub struct X(#[serde(skip)] u8, u8);",
       "error[invalid-api-item] serde attributes on tuple fields are not supported by vantrel; use a struct with "
       "named fields",
       "#[serde(skip)] u8"},
      {"#[derive(Api)] #[serde(transparent)] pub struct X { a: u8, b: u8 }",
       "error[invalid-api-item] serde transparent Api structs must contain exactly one field", "X"},
      {"#[derive(Api)] #[serde(transparent)] pub struct X { #[serde(rename = \"y\")] a: u8 }",
       "error[invalid-api-item] Api serde transparent fields must not carry serde field-shape attributes because the "
       "exported wire shape is the inner value",
       "#[serde(rename = \"y\")] a: u8"},
      {"#[derive(Api)] #[serde(deny_unknown_fields)] pub struct X { #[serde(skip_deserializing)] a: u8 }",
       "error[invalid-api-item] serde writes this skip_deserializing field but, with deny_unknown_fields, refuses it "
       "when reading, so no client could send back what it receives; drop one of the two attributes",
       "#[serde(skip_deserializing)] a: u8"},
      {"#[derive(Api)] #[serde(untagged, tag = \"t\")] pub enum X { A }",
       "error[invalid-api-item] Api enums cannot be both untagged and tagged; serde refuses that combination", "X"},
      {"#[derive(Api)] #[serde(content = \"c\")] pub enum X { A }",
       "error[invalid-api-item] Api enums with serde content also need serde tag; serde refuses content alone", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    MemoryCrates crates;
    crates.add_crate("app", {{"src/lib.rs", c.source}});
    ContractLowering& lowering = crates.lowering();
    // "Page" has no declaration in these sources; the count checks below show that it adds neither
    // a type nor a diagnostic.
    lowering.lower_named_decl(kApp, "Page");
    lowering.lower_named_decl(kApp, "X");
    ASSERT_EQ(describe(lowering.diagnostics), std::vector<std::string>{c.diagnostic});
    // Declaration-level rules point at the name X, while field-level rules cover the field
    // together with its attributes. The const-parameter rule covers the parameter itself.
    EXPECT_EQ(crates.text_at(*lowering.diagnostics[0].span), c.span_text);
    ASSERT_EQ(lowering.types.size(), 1u);
    const model::TypeDecl& decl = lowering.types.begin()->second;
    // The provisional form is the same empty Struct even when the source declares an enum.
    EXPECT_EQ(decl.shape, (model::TypeShape{model::TypeShape::Struct{{}, false}}));
  }
}

TEST(LowerDeclTest, QueueLowersEachDeclarationOnceAcrossCrates) {
  MemoryCrates crates;
  crates.add_crate("app", {{"src/lib.rs",
                            "use shared::Money;\n"
                            "#[derive(Api)] pub struct Order { a: Money, b: Money, c: Vec<Money>, d: shared::Money }\n"}});
  crates.add_crate("shared", {{"src/lib.rs", "#[derive(Api)] pub struct Money { cents: i32 }\n"}});
  ContractLowering& lowering = crates.lowering();
  lowering.lower_named_decl(kApp, "Order");
  // Each of the four references to Money (a, b, the element of c, and d) adds a queue entry;
  // enqueueing does not remove repeats.
  EXPECT_EQ(lowering.queue.size(), 4u);
  lowering.drain_type_queue();
  EXPECT_TRUE(lowering.queue.empty());
  // Draining lowers Money once, so types holds Order and Money. The `use` and the full path
  // resolve to the same declaration.
  EXPECT_EQ(lowering.types.size(), 2u);
  const model::TypeDecl* money = find_type(lowering, {"shared"}, "Money");
  ASSERT_NE(money, nullptr);
  // The declaration keeps the span of the crate it was written in.
  EXPECT_EQ(money->spans.name.file, "shared/src/lib.rs");
  EXPECT_TRUE(lowering.diagnostics.empty());
}

// An alias resolves its right-hand side in the module and file where the alias is declared, not
// where it is used.
TEST(LowerTypeTest, AliasesExpandInTheirOwnModuleAndFile) {
  MemoryCrates crates;
  crates.add_crate("app", {{"src/lib.rs", "mod ids; #[derive(Api)] pub struct H { a: ids::UserId, b: ids::Broken }"},
                           {"src/ids.rs", "pub type UserId = Inner; pub type Broken = Nope; #[derive(Api)] pub struct Inner(u32);"}});
  ContractLowering& lowering = crates.lowering();
  lowering.lower_named_decl(kApp, "H");
  // Only field a remains; b is dropped because Broken names Nope, which does not resolve.
  const auto& fields = struct_fields(*find_type(lowering, kApp, "H"));
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(describe(fields[0].ty), "Named(Inner)");
  // Inner resolves in app::ids, the alias's module, even though H is in app.
  EXPECT_EQ(std::get<model::TypeExpr::Named>(fields[0].ty.value).id, type_id({"app", "ids"}, "Inner"));
  ASSERT_EQ(lowering.diagnostics.size(), 1u);
  // The error points at Nope inside ids.rs, not at the field in lib.rs.
  EXPECT_EQ(lowering.diagnostics[0].span->file, "app/src/ids.rs");
  EXPECT_EQ(crates.text_at(*lowering.diagnostics[0].span), "Nope");
  // The alias stack is empty again after both the successful and the failing expansion.
  EXPECT_TRUE(lowering.alias_stack.empty());
}

// Input shaped to exhaust the host stack ends in one diagnostic instead.
TEST(LowerTypeTest, DeepNestingAndLongAliasChainsAreBounded) {
  // Every structure below nests 5000 levels deep, so this count must exceed kMaxTypeDepth for the
  // two depth errors to appear.
  constexpr int kDepth = 5000;
  std::string nested;
  for (int i = 0; i < kDepth; ++i) nested += "Vec<";
  nested += "u8";
  for (int i = 0; i < kDepth; ++i) nested += ">";
  std::string aliases;
  // Builds the chain A0 = A1 through A4999 = A5000, then A5000 = u8: 5001 aliases, resolved by
  // following them one after another.
  for (int i = 0; i < kDepth; ++i) aliases += "type A" + std::to_string(i) + " = A" + std::to_string(i + 1) + ";\n";
  aliases += "type A" + std::to_string(kDepth) + " = u8;\n";
  // 5000 parentheses around u8, which lowering must unwrap in a loop.
  std::string parens(kDepth, '(');
  parens += "u8" + std::string(kDepth, ')');

  MemoryCrates crates;
  crates.add_crate("app", {{"src/lib.rs", aliases + "#[derive(Api)] pub struct H { a: " + nested + ", b: A0, c: " +
                                              parens + ", d: Vec<Vec<u8>> }\n"}});
  ContractLowering& lowering = crates.lowering();
  lowering.lower_named_decl(kApp, "H");
  const std::string too_deep = "error[unresolved-type] cannot resolve a type nested deeper than " +
                               std::to_string(kMaxTypeDepth) + " levels in an API position; use a supported API type";
  // Exactly two depth errors: one for the nested Vec in a and one for the alias chain in b.
  EXPECT_EQ(describe(lowering.diagnostics), (std::vector<std::string>{too_deep, too_deep}));
  const auto& fields = struct_fields(*find_type(lowering, kApp, "H"));
  ASSERT_EQ(fields.size(), 2u);
  // a and b are dropped, so c comes first.
  EXPECT_EQ(fields[0].rust_name, "c");  // parentheses are unwrapped without recursion
  // d shows that ordinary nesting still lowers after the depth errors.
  EXPECT_EQ(describe(fields[1].ty), "List(List(U8))");
}

}  // namespace
}  // namespace vantrel::engine::extract
