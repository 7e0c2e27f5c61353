// The diff stage on small workspaces: one base source and, per case, an edit
// of it, with the codes, directions and verdicts the edit must give. The
// contracts come from real extraction, so the cases read like the Rust a
// user changes.
#include "engine/diff/diff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/extract/extract.h"
#include "model/vfs.h"

namespace vantrel::engine::diff {
namespace {

constexpr const char* kBase = R"rust(

#[derive(Api)] #[serde(rename_all = "camelCase")]
pub struct User { pub id: u32, pub display_name: String, pub nickname: Option<String>, pub tags: Vec<String> }

#[derive(Api)] #[serde(deny_unknown_fields)]
pub struct NewUser { pub name: String, #[serde(default)] pub age: u32, pub invite: Option<String> }

/// Sent and received.
#[derive(Api)] pub struct Note { pub text: String, pub pinned: bool }

#[derive(Api)] #[serde(tag = "_tag")]
pub enum Shape { Circle { radius: f64 }, Square { side: f64 } }

#[derive(Api)] pub struct Drawing { pub shapes: Vec<Shape>, pub named: HashMap<String, Shape> }

#[derive(Api)] pub struct SearchQuery { pub q: String, pub limit: Option<u32> }

#[derive(ApiError)] #[serde(tag = "_tag")]
pub enum UserError { #[status(404)] NotFound, #[status(409)] Taken { by: String } }

#[api(get, "/users/{id}")] pub async fn get_user(id: Path<u32>) -> Result<Json<User>, UserError> { todo!() }
#[api(post, "/users")] pub async fn create_user(body: Body<NewUser>) -> Result<Json<User>, UserError> { todo!() }
#[api(put, "/notes")] pub async fn save_note(body: Body<Note>) -> Json<Note> { todo!() }
#[api(post, "/drawing")] pub async fn drawing(body: Body<Drawing>) -> NoContent { todo!() }
#[api(get, "/search")] pub async fn search(query: Query<SearchQuery>) -> Json<Vec<User>> { todo!() }

#[derive(Api)] #[serde(rename_all = "snake_case")] pub enum Role { Admin, Member }
#[derive(Api)] pub enum Size { Small, Large }
#[derive(Api)] pub struct Pair(u32, String);
#[api(get, "/roles")] pub async fn roles() -> Json<Vec<Role>> { todo!() }
#[api(post, "/sizes")] pub async fn sizes(body: Body<Size>) -> NoContent { todo!() }
#[api(put, "/pair")] pub async fn pair(body: Body<Pair>) -> Json<Pair> { todo!() }

#[derive(Api)] pub struct Page<T> { pub items: Vec<T>, pub next: Option<String> }
#[api(get, "/notes")] pub async fn notes() -> Json<Page<Note>> { todo!() }
#[api(post, "/sizes/page")] pub async fn size_page(body: Body<Page<Size>>) -> NoContent { todo!() }
)rust";

model::Contract extract_source(const std::string& source) {
  model::MemoryFileProvider provider;
  provider.insert("ws/app/src/lib.rs", source);
  Workspace workspace;
  workspace.root = "ws";
  workspace.packages.push_back(Package{"app", "app", "ws/app", "ws/app/src/lib.rs", {}, {}});
  auto result = extract::extract(workspace, "app", "@t/app", provider);
  EXPECT_TRUE(result);
  for (const auto& d : result->diagnostics) {
    EXPECT_NE(d.severity, model::Severity::Error) << d.display();
  }
  return std::move(result).value().contract;
}

/// `source` with the first `from` replaced by `to`; the edit must apply.
std::string edited(std::string source, const std::string& from, const std::string& to) {
  size_t at = source.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) source.replace(at, from.size(), to);
  return source;
}

/// "code direction breaking|compatible" per change, in output order.
std::vector<std::string> summarize(const std::vector<Change>& changes) {
  std::vector<std::string> out;
  for (const Change& c : changes) {
    out.push_back(std::string(c.code) + " " +
                  (c.direction ? std::string(direction_name(*c.direction)) : std::string("-")) + " " +
                  (c.breaking ? "breaking" : "compatible"));
  }
  return out;
}

std::vector<std::string> diff_edit(const std::string& from, const std::string& to) {
  model::Contract base = extract_source(kBase);
  model::Contract now = extract_source(edited(kBase, from, to));
  return summarize(diff_contracts(&base, &now));
}

struct Case {
  const char* name;
  const char* from;
  const char* to;
  std::vector<std::string> expected;
};

class DiffCases : public ::testing::TestWithParam<Case> {};

TEST_P(DiffCases, GiveTheExpectedChanges) {
  const Case& c = GetParam();
  EXPECT_EQ(diff_edit(c.from, c.to), c.expected);
}

const Case kCases[] = {
    {"NoEdit", "", "", {}},
    // The wire name stays: no change at all.
    {"RustRenameKeepingWireName", "pub display_name: String",
     "#[serde(rename = \"displayName\")] pub shown_name: String", {}},
    {"RustTypeRenameKeepingShape", "pub struct Note { pub text: String, pub pinned: bool }\n",
     "pub struct Memo { pub text: String, pub pinned: bool }\npub type Note = Memo;\n", {}},
    {"HandlerRenameKeepingRoute", "pub async fn get_user(", "pub async fn fetch_user(", {}},
    // A rename_all change renames every multi-word field on the wire.
    {"RenameAllChanged", "#[serde(rename_all = \"camelCase\")]\npub struct User",
     "#[serde(rename_all = \"snake_case\")]\npub struct User",
     {"field-added response compatible", "field-removed response breaking"}},
    {"ResponseFieldRemoved", "pub tags: Vec<String> }", "}", {"field-removed response breaking"}},
    {"ResponseFieldAdded", "pub tags: Vec<String> }", "pub tags: Vec<String>, pub age: u8 }",
     {"field-added response compatible"}},
    {"ResponseFieldNowNullable", "pub display_name: String", "pub display_name: Option<String>",
     {"field-now-optional response breaking"}},
    {"ResponseFieldNowSkippedWhenNone", "pub nickname: Option<String>",
     "#[serde(skip_serializing_if = \"Option::is_none\")] pub nickname: Option<String>",
     {"field-now-optional response breaking"}},
    // serde still writes a `default` field; only reading it changes.
    {"ResponseFieldDefaultOnly", "pub id: u32,", "#[serde(default)] pub id: u32,", {}},
    {"ResponseFieldNullableToRequired", "pub nickname: Option<String>", "pub nickname: String", {}},
    {"RequestFieldAddedRequired", "pub invite: Option<String> }", "pub invite: Option<String>, pub team: String }",
     {"field-added-required request breaking"}},
    {"RequestFieldAddedOptional", "pub invite: Option<String> }",
     "pub invite: Option<String>, #[serde(default)] pub team: String }", {"field-added request compatible"}},
    // serde reads a missing Option field as None.
    {"RequestFieldAddedOption", "pub invite: Option<String> }",
     "pub invite: Option<String>, pub team: Option<String> }", {"field-added request compatible"}},
    {"RequestFieldNowRequired", "#[serde(default)] pub age: u32", "pub age: u32",
     {"field-now-required request breaking"}},
    {"RequestFieldNoLongerNull", "pub invite: Option<String> }", "#[serde(default)] pub invite: String }",
     {"field-now-required request breaking"}},
    {"RequestFieldDroppedFromDenyingStruct", ", pub invite: Option<String> }", " }",
     {"field-removed request breaking"}},
    {"RequestFieldDroppedFromLenientStruct", "pub struct Drawing { pub shapes: Vec<Shape>, pub named: HashMap<String, Shape> }",
     "pub struct Drawing { pub shapes: Vec<Shape> }", {}},
    {"RequestNumberNarrowed", "#[serde(default)] pub age: u32", "#[serde(default)] pub age: u8",
     {"type-changed request breaking"}},
    {"RequestNumberWidened", "#[serde(default)] pub age: u32", "#[serde(default)] pub age: u64", {}},
    {"ResponseNumberNarrowed", "pub struct User { pub id: u32", "pub struct User { pub id: u8", {}},
    {"ResponseStringToNumber", "pub struct User { pub id: u32", "pub struct User { pub id: String",
     {"type-changed response breaking"}},
    // Note is sent and received: both rule sets apply.
    {"BothDirectionsTypeChanged", "pub pinned: bool", "pub pinned: u8", {"type-changed both breaking"}},
    {"BothDirectionsFieldAddedRequired", "pub pinned: bool }", "pub pinned: bool, pub color: String }",
     {"field-added response compatible", "field-added-required request breaking"}},
    {"BothDirectionsFieldRemoved", "pub text: String, pub pinned: bool", "pub text: String",
     {"field-removed response breaking"}},
    // Shape sits in an array and a map of a request body.
    {"RequestEnumInArrayAndMapVariantRemoved", ", Square { side: f64 } }", " }", {"variant-removed request breaking"}},
    // Map keys travel as strings; the server must read every key sent.
    {"RequestMapKeyNarrowed", "pub named: HashMap<String, Shape>", "pub named: HashMap<u32, Shape>",
     {"type-changed request breaking"}},
    {"RequestMapKeyBecameAnEnum", "pub named: HashMap<String, Shape>", "pub named: HashMap<Size, Shape>",
     {"type-changed request breaking"}},
    {"RequestEnumVariantAdded", "Square { side: f64 } }", "Square { side: f64 }, Dot }", {}},
    {"RequestEnumVariantFieldAdded", "Circle { radius: f64 }", "Circle { radius: f64, fill: String }",
     {"field-added-required request breaking"}},
    {"EndpointRemoved", "#[api(get, \"/search\")] ", "", {"endpoint-removed - breaking"}},
    {"EndpointMoved", "#[api(get, \"/search\")]", "#[api(get, \"/find\")]", {"endpoint-moved - breaking"}},
    {"EndpointMethodChanged", "#[api(put, \"/notes\")]", "#[api(post, \"/notes\")]", {"endpoint-moved - breaking"}},
    {"RouteParameterRenamed", "#[api(get, \"/users/{id}\")] pub async fn get_user(id: Path<u32>)",
     "#[api(get, \"/users/{user_id}\")] pub async fn get_user(user_id: Path<u32>)", {}},
    {"EndpointAdded", "#[api(get, \"/search\")]",
     "#[api(get, \"/ping\")] pub async fn ping() -> NoContent { todo!() }\n#[api(get, \"/search\")]",
     {"endpoint-added - compatible"}},
    {"SuccessChanged", "-> Json<Vec<User>>", "-> Json<User>", {"success-changed response breaking"}},
    {"SuccessKindChanged", "-> Json<Note> { todo!() }", "-> NoContent { todo!() }",
     {"success-changed response breaking"}},
    {"ErrorAdded", "#[status(409)] Taken { by: String } }", "#[status(409)] Taken { by: String }, #[status(429)] Slow }",
     {"error-added response compatible"}},
    {"ErrorStatusChanged", "#[status(409)] Taken", "#[status(422)] Taken", {"status-changed response breaking"}},
    {"ErrorFieldRemoved", "Taken { by: String }", "Taken", {"field-removed response breaking"}},
    // Old clients decode an error by its status, then by its tag.
    {"ErrorRenamedOnTheWire", "#[status(404)] NotFound", "#[status(404)] #[serde(rename = \"Missing\")] NotFound",
     {"error-renamed response breaking"}},
    {"ErrorRemoved", "#[status(404)] NotFound, ", "", {}},
    {"QueryParameterAddedRequired", "pub limit: Option<u32> }", "pub limit: Option<u32>, pub page: u32 }",
     {"field-added-required request breaking"}},
    {"QueryParameterAddedOptional", "pub limit: Option<u32> }", "pub limit: Option<u32>, pub page: Option<u32> }",
     {"field-added request compatible"}},
    {"PathParameterNarrowed", "get_user(id: Path<u32>)", "get_user(id: Path<u16>)", {"type-changed request breaking"}},
    // String enums: old clients reject a name they do not know, and send
    // only names they know.
    {"ResponseStringEnumNameAdded", "Admin, Member }", "Admin, Member, Guest }", {"variant-added response breaking"}},
    {"ResponseStringEnumNameRenamed", "Admin, Member }", "#[serde(rename = \"root\")] Admin, Member }",
     {"variant-added response breaking"}},
    {"RequestStringEnumNameAdded", "Small, Large }", "Small, Large, Huge }", {}},
    {"RequestStringEnumRenamedWithOldNameAsAlias", "Small, Large }",
     "#[serde(rename = \"tiny\", alias = \"Small\")] Small, Large }", {}},
    {"RequestStringEnumRenamed", "Small, Large }", "#[serde(rename = \"tiny\")] Small, Large }",
     {"variant-removed request breaking"}},
    {"RepresentationChanged", "pub enum Size", "#[serde(tag = \"t\")] pub enum Size",
     {"representation-changed request breaking"}},
    {"TupleLengthChanged", "pub struct Pair(u32, String);", "pub struct Pair(u32, String, bool);",
     {"type-changed both breaking"}},
    {"TupleElementChanged", "pub struct Pair(u32, String);", "pub struct Pair(u32, bool);",
     {"type-changed both breaking"}},
    // Generic types: the declaration's own changes are judged once, with
    // its parameters as they stand; each use judges its arguments.
    {"TypeArgumentChangedAtAUse", "-> Json<Page<Note>>", "-> Json<Page<u32>>", {"success-changed response breaking"}},
    {"TypeArgumentGainsAVariant", "Small, Large }", "Small, Large, Huge }", {}},
    {"GenericFieldNowHoldsOptions", "pub items: Vec<T>,", "pub items: Vec<Option<T>>,",
     {"type-changed response breaking"}},
    {"TypeParameterRenamed", "pub struct Page<T> { pub items: Vec<T>,", "pub struct Page<E> { pub items: Vec<E>,", {}},
    // A flattened struct's fields are the holder's own on the wire.
    {"RequiredFieldThroughAFlattenedStruct", "pub struct Note { pub text: String, pub pinned: bool }",
     "pub struct Note { pub text: String, pub pinned: bool, #[serde(flatten)] pub audit: Audit }\n"
     "#[derive(Api)] pub struct Audit { pub by: String }",
     {"field-added response compatible", "field-added-required request breaking"}},
    {"GenericFieldAddedRequired", "pub next: Option<String> }", "pub next: Option<String>, pub total: u32 }",
     {"field-added response compatible", "field-added-required request breaking"}},
};

INSTANTIATE_TEST_SUITE_P(Edits, DiffCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Diff, AHandlerTakenOffItsRouterIsGoneForOldClients) {
  const std::string source =
      "#[api(get, \"/a\")] pub async fn a() -> NoContent { todo!() }\n"
      "#[api(get, \"/b\")] pub async fn b() -> NoContent { todo!() }\n"
      "#[api_router] pub fn app() -> Router { Router::new().endpoint(a).endpoint(b) }\n";
  model::Contract base = extract_source(source);
  model::Contract now = extract_source(edited(source, ".endpoint(b)", ""));
  auto changes = diff_contracts(&base, &now);
  EXPECT_THAT(summarize(changes), ::testing::ElementsAre("endpoint-unmounted - breaking"));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].side, Side::Now) << "the handler is still there to point at";
  EXPECT_EQ(changes[0].message,
            "endpoint `GET /b` (`b`) is no longer mounted in any #[api_router]; the server answers 404 where old "
            "clients call it");
  // Mounted again under a prefix: moved, not gone.
  model::Contract nested = extract_source(
      edited(source, ".endpoint(b) }", " }\n#[api_router] pub fn v2() -> Router { Router::new().endpoint(b) }\n"
                                        "#[api_router] pub fn root() -> Router { Router::new().merge(app()).nest(\"/v2\", v2()) }"));
  EXPECT_THAT(summarize(diff_contracts(&base, &nested)), ::testing::ElementsAre("endpoint-moved - breaking"));
}

TEST(Diff, AChangeInsideAListMapOrTupleNamesItsPlace) {
  model::Contract base = extract_source(kBase);
  struct Row {
    const char* from;
    const char* to;
    const char* message;
  };
  for (const Row& row : {
           Row{"pub tags: Vec<String> }", "pub tags: Vec<u32> }",
               "type of field `tags` of `User` changed from `Vec<String>` to `Vec<u32>`: the element changed from "
               "`String` to `u32`"},
           Row{"pub named: HashMap<String, Shape>", "pub named: HashMap<String, Vec<bool>>",
               "type of field `named` of `Drawing` changed from `HashMap<String, Shape>` to "
               "`HashMap<String, Vec<bool>>`: the value changed from `Shape` to `Vec<bool>`"},
           Row{"pub tags: Vec<String> }", "pub tags: Vec<(String, bool)> }",
               "type of field `tags` of `User` changed from `Vec<String>` to `Vec<(String, bool)>`: the element "
               "changed from `String` to `(String, bool)`"},
           Row{"-> Json<Page<Note>>", "-> Json<Page<Vec<Note>>>",
               "success body of `GET /notes` (`notes`) changed from `Page<Note>` to `Page<Vec<Note>>`: the type argument "
               "0 changed from `Note` to `Vec<Note>`"},
       }) {
    SCOPED_TRACE(row.to);
    model::Contract now = extract_source(edited(kBase, row.from, row.to));
    auto changes = diff_contracts(&base, &now);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].message, row.message);
  }
}

TEST(Diff, PackageOnOneSideOnly) {
  model::Contract contract = extract_source(kBase);
  EXPECT_THAT(summarize(diff_contracts(nullptr, &contract)),
              ::testing::ElementsAre("package-added - compatible"));
  EXPECT_THAT(summarize(diff_contracts(&contract, nullptr)),
              ::testing::ElementsAre("package-removed - breaking"));
}

TEST(Diff, GoneItemsPointIntoTheBaseAndOthersIntoTheNewSources) {
  model::Contract base = extract_source(kBase);
  model::Contract now = extract_source(edited(edited(kBase, ", pub tags: Vec<String> }", " }"),
                                             "pub invite: Option<String> }", "pub invite: Option<String>, pub x: u8 }"));
  auto changes = diff_contracts(&base, &now);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].code, "field-added-required");
  EXPECT_EQ(changes[0].side, Side::Now);
  EXPECT_EQ(changes[1].code, "field-removed");
  EXPECT_EQ(changes[1].side, Side::Base);
  ASSERT_TRUE(changes[1].span);
  EXPECT_EQ(changes[1].span->file, "app/src/lib.rs");
  EXPECT_EQ(std::string_view(kBase).substr(changes[1].span->start, 4), "tags");
}

}  // namespace
}  // namespace vantrel::engine::diff
