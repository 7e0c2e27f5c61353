// The extraction driver on in-memory workspaces: what the contract keeps,
// warnings versus errors, and hostile input that must neither crash nor hang
// (deep nesting, import and mount cycles, modules declared twice).
#include "engine/extract/extract.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantrel::engine::extract {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gathers an extraction together with its diagnostic codes and contract type names, each flattened
// into a plain string vector in their original order, so tests can match them with ElementsAre
// instead of walking the model.
struct Outcome {
  Extraction extraction;
  std::vector<std::string> codes;
  std::vector<std::string> type_names;
};

// Extracts crate `app` made of `files` (paths relative to its directory),
// whose manifest enables `decimal_features` on rust_decimal.
Outcome run(const std::vector<std::pair<std::string, std::string>>& files,
            std::vector<std::string> decimal_features = {}) {
  // Files are stored under ws/app/ so that the paths given relative to the crate land inside the
  // package directory ws/app and under its root file ws/app/src/lib.rs.
  model::MemoryFileProvider provider;
  for (const auto& [path, text] : files) provider.insert("ws/app/" + path, text);
  Workspace workspace;
  workspace.root = "ws";
  // The last Package argument is the rust_decimal feature list; it is moved in because the
  // caller's copy is not used afterwards.
  workspace.packages.push_back(Package{"app", "app", "ws/app", "ws/app/src/lib.rs", {}, std::move(decimal_features)});
  // The package is named `app` and is present in the workspace, so extraction is expected to
  // succeed; problems in the sources show up only as diagnostics.
  auto result = extract(workspace, "app", "@t/app", provider);
  EXPECT_TRUE(result);
  // Moving the expected value out hands the whole extraction to the outcome; the two vectors start
  // empty and are filled from it next.
  Outcome out{std::move(result).value(), {}, {}};
  for (const auto& d : out.extraction.diagnostics) out.codes.emplace_back(d.code);
  for (const model::TypeDecl& t : out.extraction.contract.types) out.type_names.push_back(t.ts_name);
  return out;
}

// A single router that mounts the handler `get`, so a test that appends a handler of that name
// gets a mounted endpoint and can focus on its types.
constexpr const char* kRouter = "#[api_router] pub fn router() -> Router { Router::new().endpoint(get) }\n";

// Used is reached through Json<Used>, and Inner through both Vec and Option; Unused, OnlyHere and
// Also are declared but never reached from an endpoint. The expected list puts Inner before Used
// even though Used is declared first.
TEST(Extract, KeepsOnlyWhatEndpointsReach) {
  Outcome r = run({{"src/lib.rs",
                std::string(kRouter) +
                    "#[derive(Api)] pub struct Used { pub a: Vec<Inner>, pub b: Option<Inner> }\n"
                    "#[derive(Api)] pub struct Inner { pub x: u8 }\n"
                    "#[derive(Api)] pub struct Unused { pub y: OnlyHere }\n"
                    "#[derive(Api)] pub struct OnlyHere { pub z: u8 }\n"
                    "#[derive(Api)] pub struct Also { pub w: u64 }\n"
                    "#[api(get, \"/x\")] pub async fn get() -> Json<Used> { todo!() }\n"}});
  EXPECT_THAT(r.type_names, ElementsAre("Inner", "Used"));
  // Unused declarations are still lowered, so their diagnostics stay.
  EXPECT_THAT(r.codes, ElementsAre("imprecise-int"));
  // The only diagnostic is a warning, so the extraction still has no errors.
  EXPECT_FALSE(r.extraction.has_errors());
  EXPECT_EQ(r.extraction.contract.endpoints.at(0).route, "/x");
}

// Item flattens Meta<bool>, which flattens Stamps in turn, so its keys come out as id, then owner,
// then createdAt. Stamps' own camelCase rule still applies after flattening, and the flattened map
// of serde_json::Value becomes the struct's rest type instead of a field.
TEST(Extract, FlattenedFieldsTakeThePlaceOfTheirField) {
  Outcome r = run({{"src/lib.rs",
                    std::string(kRouter) +
                        "#[derive(Api)] #[serde(rename_all = \"camelCase\")] pub struct Stamps { pub created_at: u8 }\n"
                        "#[derive(Api)] pub struct Meta<T> { pub owner: T, #[serde(flatten)] pub stamps: Stamps }\n"
                        "#[derive(Api)] pub struct Item { pub id: u8, #[serde(flatten)] pub meta: Meta<bool>,\n"
                        "  #[serde(flatten)] pub extra: HashMap<String, serde_json::Value> }\n"
                        "#[derive(Api)] #[serde(tag = \"t\")] pub enum Event { A { #[serde(flatten)] s: Stamps } }\n"
                        "#[api(get, \"/x\")] pub async fn get() -> Json<(Item, Event)> { todo!() }\n"}});
  EXPECT_THAT(r.codes, IsEmpty());
  // The flattened structs are no longer reached: their fields are.
  EXPECT_THAT(r.type_names, ElementsAre("Event", "Item"));
  // Index 1 is Item because the expected type list is Event followed by Item.
  const model::TypeDecl& item = r.extraction.contract.types.at(1);
  const auto& shape = std::get<model::TypeShape::Struct>(item.shape.value);
  std::vector<std::string> keys;
  for (const model::Field& f : shape.fields) keys.push_back(f.wire_name);
  EXPECT_THAT(keys, ElementsAre("id", "owner", "createdAt"));
  // Meta's parameter T is replaced by bool from Meta<bool>, so the flattened owner field is typed
  // Bool rather than left generic.
  EXPECT_EQ(shape.fields.at(1).ty, model::TypeExpr::primitive(model::Primitive::Bool));
  EXPECT_EQ(shape.rest, model::TypeExpr::external(model::ExternalType::JsonValue));
  // The flatten inside a struct variant of an internally tagged enum is resolved the same way:
  // variant A gets Stamps' renamed key.
  const auto& event = std::get<model::TypeShape::Enum>(r.extraction.contract.types.at(0)->shape.value);
  EXPECT_EQ(event.variants.at(0).fields.at(0).wire_name, "createdAt");
}

// Each case sets the rust_decimal features on the manifest. No features, or arbitrary-precision
// with serde-str, give Decimal; serde-float gives DecimalNumber; arbitrary-precision together with
// serde-float also gives DecimalNumber but adds an imprecise-decimal warning.
TEST(Extract, DecimalsAreWhatTheBuildsFeaturesMakeOfThem) {
  struct Case {
    std::vector<std::string> features;
    model::ExternalType expected;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {{}, model::ExternalType::Decimal, {}},
      {{"serde-arbitrary-precision", "serde-str"}, model::ExternalType::Decimal, {}},
      {{"serde-float"}, model::ExternalType::DecimalNumber, {}},
      {{"serde-arbitrary-precision", "serde-float"}, model::ExternalType::DecimalNumber, {"imprecise-decimal"}},
  };
  // The same crate is extracted once per feature set, and SCOPED_TRACE prints the features of any
  // case that fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.features));
    Outcome r = run({{"src/lib.rs",
                      std::string(kRouter) +
                          "use rust_decimal::Decimal;\n"
                          "#[derive(Api)] pub struct Price { pub amount: Option<Vec<Decimal>>, pub by: "
                          "HashMap<String, Decimal> }\n"
                          "#[derive(Api)] pub struct Q { pub at_least: Decimal }\n"
                          "#[api(get, \"/x\")] pub async fn get(q: Query<Q>) -> Json<Price> { todo!() }\n"}},
                    c.features);
    EXPECT_EQ(r.codes, c.codes);
    const model::TypeExpr decimal = model::TypeExpr::external(c.expected);
    // The mapping must apply at every depth: inside Option<Vec<…>>, as a map value, and in a query
    // parameter.
    const auto& price = std::get<model::TypeShape::Struct>(r.extraction.contract.types.at(0)->shape.value);
    EXPECT_EQ(price.fields.at(0).ty, model::TypeExpr::list(decimal));  // the option is the field's nullability
    EXPECT_EQ(price.fields.at(1).ty, model::TypeExpr::map(model::TypeExpr::primitive(model::Primitive::String), decimal));
    // at_least comes from the query struct Q, which shows that the feature choice also reaches
    // request parameters, not only body types.
    EXPECT_EQ(r.extraction.contract.endpoints.at(0).request.query_params.at(0).ty, decimal);
  }
}

// Each case gives the fields of Outer, which is returned from the mounted handler, and expects
// exactly one diagnostic with exactly the given message.
TEST(Extract, FlattenRefusesWhatSerdeCannotReadBackOrAClientCannotTellApart) {
  struct Case {
    const char* fields;
    const char* message;
  };
  const std::string types =
      "#[derive(Api)] pub struct Inner { pub a: u8 }\n"
      "#[derive(Api)] #[serde(deny_unknown_fields)] pub struct Strict { pub b: u8 }\n"
      "#[derive(Api)] pub enum Choice { X, Y }\n";
  // In order, the cases are: a key that is also produced by a flattened struct; a flattened struct
  // with deny_unknown_fields; an enum; an Option; a map whose values are not serde_json::Value;
  // two flattened maps; Outer flattening itself through a Box; and flatten combined with rename.
  for (const Case& c : std::vector<Case>{
           {"pub a: u8, #[serde(flatten)] pub inner: Inner",
            "key `a` comes twice in `Outer` through serde flatten; serde would write it twice and read only one"},
           {"#[serde(flatten)] pub strict: Strict",
            "`Strict` cannot be flattened: it uses serde deny_unknown_fields, which serde does not support with "
            "flatten"},
           {"#[serde(flatten)] pub choice: Choice",
            "serde flatten is supported for Api structs with named fields and for maps of serde_json::Value; `choice` "
            "holds neither"},
           {"#[serde(flatten)] pub maybe: Option<Inner>",
            "serde flatten is supported for Api structs with named fields and for maps of serde_json::Value; `maybe` "
            "holds neither"},
           {"#[serde(flatten)] pub counts: HashMap<String, u32>",
            "a flattened map must be keyed by String and hold serde_json::Value: only then can a client tell the "
            "remaining keys from the named fields"},
           {"#[serde(flatten)] pub x: HashMap<String, serde_json::Value>, #[serde(flatten)] pub y: "
            "HashMap<String, serde_json::Value>",
            "`Outer` flattens a second map; serde gives each every remaining key"},
           {"pub c: u8, #[serde(flatten)] pub again: Box<Outer>", "`Outer` flattens itself; serde would recurse without end"},
           {"#[serde(flatten, rename = \"z\")] pub inner: Inner",
            "Api fields cannot combine serde flatten with rename, alias, default or skip"},
       }) {
    SCOPED_TRACE(c.fields);
    Outcome r = run({{"src/lib.rs", std::string(kRouter) + types + "#[derive(Api)] pub struct Outer { " + c.fields +
                                        " }\n#[api(get, \"/x\")] pub async fn get() -> Json<Outer> { todo!() }\n"}});
    // Only the messages are compared here, because several cases share the same code.
    std::vector<std::string> messages;
    for (const auto& d : r.extraction.diagnostics) messages.push_back(d.message);
    EXPECT_THAT(messages, ElementsAre(c.message));
  }
}

// A newtype over u32 and an enum whose variants are all units are accepted as map keys; an enum
// with a data-carrying variant and a named-field struct are refused, also when the map sits inside
// a Vec.
TEST(Extract, NamedMapKeysMustBeWrittenAsStrings) {
  const std::string types =
      "#[derive(Api)] pub struct Id(u32);\n"
      "#[derive(Api)] pub enum Role { Admin, Member }\n"
      "#[derive(Api)] pub enum Shape { Dot, Line(u8) }\n"
      "#[derive(Api)] pub struct Point { pub x: u8 }\n";
  // Builds a crate whose Holder struct has a single field `m` of the given type, and returns it
  // from the mounted handler.
  auto with_field = [&](const std::string& field) {
    return run({{"src/lib.rs", std::string(kRouter) + types + "#[derive(Api)] pub struct Holder { pub m: " + field +
                                   " }\n#[api(get, \"/x\")] pub async fn get() -> Json<Holder> { todo!() }\n"}});
  };
  for (const std::string ok : {"HashMap<Id, u8>", "BTreeMap<Role, Vec<u8>>"}) {
    EXPECT_THAT(with_field(ok).codes, IsEmpty()) << ok;
  }
  for (const std::string refused : {"HashMap<Shape, u8>", "HashMap<Point, u8>", "Vec<HashMap<Point, u8>>"}) {
    Outcome r = with_field(refused);
    EXPECT_THAT(r.codes, ElementsAre("invalid-map-key")) << refused;
  }
}

// The field is 5000 Vecs deep. Extraction has to stop and report an error instead of failing, and
// Deep itself still stays in the contract.
TEST(Extract, DeepTypeNestingIsReportedNotFatal) {
  std::string deep = "u8";
  for (int i = 0; i < 5000; ++i) deep = "Vec<" + deep + ">";
  Outcome r = run({{"src/lib.rs", std::string(kRouter) + "#[derive(Api)] pub struct Deep { pub v: " + deep +
                                  " }\n#[api(get, \"/x\")] pub async fn get() -> Json<Deep> { todo!() }\n"}});
  EXPECT_TRUE(r.extraction.has_errors());
  EXPECT_THAT(r.type_names, ElementsAre("Deep"));
}

// This crate holds several loops at once: `a` is declared twice, x and y glob-import each other,
// `again` points back at lib.rs, loop_a merges itself, and loop_b and loop_c nest each other.
// Extraction must end with only the three listed codes.
TEST(Extract, CyclesEndAndAreReported) {
  Outcome r = run({{"src/lib.rs",
                "mod a; mod a;\n"
                "mod x { pub use super::y::*; }\n"
                "mod y { pub use super::x::*; }\n"
                "#[path = \"lib.rs\"] mod again;\n"
                "#[api_router] pub fn loop_a() -> Router { Router::new().merge(loop_a()).endpoint(get) }\n"
                "#[api_router] pub fn loop_b() -> Router { Router::new().nest(\"/b\", loop_c()) }\n"
                "#[api_router] pub fn loop_c() -> Router { Router::new().nest(\"/c\", loop_b()).endpoint(get) }\n"
                "#[api(get, \"/x\")] pub async fn get() -> Json<x::Missing> { todo!() }\n"},
               {"src/a.rs", "pub struct A;"}});
  EXPECT_THAT(r.codes, ElementsAre("missing-module-file", "unresolved-type", "unmounted-endpoint"));
  // get is reached through more than one router in these loops, yet it is recorded as a single
  // endpoint.
  EXPECT_EQ(r.extraction.contract.endpoints.size(), 1u);
}

// Under internal tagging, S(Inner) is accepted but N(u8) is refused. In the untagged Loose, Wide
// comes first and reads any object that has `a`, so Narrow is never chosen; Num in the same way
// takes every u8 before Again can. Text is not reported.
TEST(Extract, EnumPayloadsSerdeCannotWriteAndShadowedUntaggedVariants) {
  Outcome r = run({{"src/lib.rs", std::string(kRouter) +
                                      "#[derive(Api)] pub struct Inner { a: u8 }\n"
                                      "#[derive(Api)] #[serde(tag = \"t\")] pub enum Tagged { S(Inner), N(u8) }\n"
                                      "#[derive(Api)] #[serde(untagged)] pub enum Loose {\n"
                                      "  Wide { a: u8 }, Narrow { a: u8, b: u8 }, Num(u8), Text(String), Again(u8) }\n"
                                      "#[derive(Api)] pub struct Body { t: Tagged, l: Loose }\n"
                                      "#[api(get, \"/x\")] pub async fn get() -> Json<Body> { todo!() }\n"}});
  // In the contract's order of declarations.
  EXPECT_THAT(r.codes, ElementsAre("untagged-overlap", "untagged-overlap", "invalid-api-item"));
  std::vector<std::string> messages;
  for (const model::Diagnostic& d : r.extraction.diagnostics) messages.push_back(d.message);
  // The prefix check is enough: the message must name the shadowed variant first and then the
  // earlier variant that shadows it.
  EXPECT_THAT(messages[0], ::testing::StartsWith("variant `Narrow` of untagged `Loose` is never read: `Wide`"));
  EXPECT_THAT(messages[1], ::testing::StartsWith("variant `Again` of untagged `Loose` is never read: `Num`"));
  EXPECT_THAT(messages[2], ::testing::StartsWith("variant `N` of `Tagged` is tagged by serde tag but holds no Api"));
}

// Conflicting pairs: rename_user against get_user, which share a path but name the parameter
// differently; and list against list_again, which lands on GET /v2/users through the /v2 nest.
// These are not flagged: /users/new beside /users/{id}, GET and PUT on the same wildcard, and POST
// beside GET on /v2/users.
TEST(Extract, RoutesAxumRefusesToRegisterTogether) {
  Outcome r = run({{"src/lib.rs",
                    "#[api_router] pub fn router() -> Router {\n"
                    "  Router::new().endpoint(get_user).endpoint(rename_user).endpoint(new_user).endpoint(list)\n"
                    "    .nest(\"/v2\", v2())\n"
                    "    .endpoint(file).endpoint(other_file).endpoint(list_twice)\n"
                    "}\n"
                    "#[api_router] pub fn v2() -> Router { Router::new().endpoint(list_again) }\n"
                    "#[api(get, \"/users/{id}\")] pub async fn get_user(id: Path<u32>) -> NoContent { todo!() }\n"
                    "#[api(post, \"/users/{user_id}\")] pub async fn rename_user(user_id: Path<u32>) -> NoContent "
                    "{ todo!() }\n"
                    "#[api(get, \"/users/new\")] pub async fn new_user() -> NoContent { todo!() }\n"
                    "#[api(get, \"/v2/users\")] pub async fn list() -> NoContent { todo!() }\n"
                    "#[api(get, \"/users\")] pub async fn list_again() -> NoContent { todo!() }\n"
                    "#[api(get, \"/files/{*path}\")] pub async fn file(path: Path<String>) -> NoContent { todo!() }\n"
                    "#[api(put, \"/files/{*path}\")] pub async fn other_file(path: Path<String>) -> NoContent "
                    "{ todo!() }\n"
                    "#[api(post, \"/v2/users\")] pub async fn list_twice() -> NoContent { todo!() }\n"
                    // Not mounted, so not served: no conflict with get_user.
                    "#[api(get, \"/users/{name}\")] pub async fn unmounted(name: Path<String>) -> NoContent "
                    "{ todo!() }\n"}});
  // Only route conflicts are collected, so any other diagnostics from this crate do not affect the
  // check.
  std::vector<std::string> conflicts;
  for (const model::Diagnostic& d : r.extraction.diagnostics) {
    if (d.code == "route-conflict") conflicts.push_back(d.message);
  }
  // In the contract's order of endpoints (client module, then name).
  EXPECT_THAT(conflicts,
              ElementsAre(::testing::StartsWith("`POST /users/{user_id}` (`rename_user`) and `GET /users/{id}` "
                                                "(`get_user`) match the same requests with parameters named "
                                                "differently"),
                          ::testing::StartsWith("`GET /v2/users` (`list`) is mounted where `GET /v2/users` "
                                                "(`list_again`) already is")));
}

// The missing file for `gone` is reported before the const-generic struct is refused. With no
// router or handler, the endpoint list stays empty.
TEST(Extract, ModuleMapProblemsComeFirst) {
  Outcome r = run({{"src/lib.rs", "mod gone;\n#[derive(Api)] pub struct Bad<const N: usize>(u8);\n"}});
  EXPECT_THAT(r.codes, ElementsAre("missing-module-file", "invalid-api-item"));
  EXPECT_THAT(r.extraction.contract.endpoints, IsEmpty());
}

}  // namespace
}  // namespace vantrel::engine::extract
