// contract.json: the exact text of a contract that uses every variant, the
// escaping table, the layout of an empty contract and reading the text back.
#include "model/contract_json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vantrel::model {
namespace {

// VANTREL_SOURCE_DIR is pasted onto the literal at compile time, so the golden file is read from
// and written into the source tree, not the build tree.
const char kGoldenPath[] = VANTREL_SOURCE_DIR "/tests/model/golden/contract_all_variants.json";

// Every span lands in "src/lib.rs" unless a file is given; the router mounts below pass
// "src/router.rs".
Span span(uint32_t start, uint32_t end, std::string file = "src/lib.rs") { return Span{std::move(file), start, end}; }

DeclSpans decl_spans(uint32_t at, std::optional<Span> attr = std::nullopt) {
  // With at = 90 this yields 94..98 nested inside 90..110, and the attr span only when one is
  // passed.
  return DeclSpans{span(at + 4, at + 8), span(at, at + 20), std::move(attr)};
}

// The id always uses the path crate/Everything/name, even for fields built for Shape or ApiError.
// The wire name is the Rust name plus "Wire", e.g. "f3" gives "f3Wire".
Field field(std::string name, TypeExpr ty, Optionality optionality, std::optional<std::string> docs, uint32_t at) {
  Field f;
  f.id = SymbolId::from_parts("field", {"crate", "Everything", name});
  f.rust_name = name;
  f.wire_name = name + "Wire";
  f.ty = std::move(ty);
  f.optionality = optionality;
  f.docs = std::move(docs);
  f.spans = decl_spans(at);
  return f;
}

Param param(std::string name, TypeExpr ty, bool required, uint32_t at) {
  // A braced initializer evaluates left to right, so the id is built from name before name is
  // moved into the second member.
  return Param{SymbolId::from_parts("param", {"crate", name}), std::move(name), std::nullopt, std::move(ty), required,
               span(at, at + 3)};
}

TypeExpr user_ref() { return TypeExpr::named(SymbolId::from_parts("type", {"crate", "User"}), "User"); }

/// A type with one field per primitive, per external type and per other
/// TypeExpr variant, cycling through the optionalities.
TypeDecl everything_type() {
  TypeDecl decl;
  decl.id = SymbolId::from_parts("type", {"crate", "Everything"});
  decl.rust_path = {"crate", "models", "Everything"};
  decl.rust_name = "Everything";
  decl.ts_name = "Everything";
  std::vector<TypeExpr> types;
  // One field per primitive and per external type, then one for each of named, option, list of
  // option, and map of string to list.
  for (Primitive p : kPrimitives) types.push_back(TypeExpr::primitive(p));
  for (ExternalType e : kExternalTypes) types.push_back(TypeExpr::external(e));
  types.push_back(user_ref());
  types.push_back(TypeExpr::option(TypeExpr::primitive(Primitive::String)));
  types.push_back(TypeExpr::list(TypeExpr::option(TypeExpr::primitive(Primitive::U64))));
  types.push_back(TypeExpr::map(TypeExpr::primitive(Primitive::String), TypeExpr::list(user_ref())));
  std::vector<Field> fields;
  for (size_t i = 0; i < types.size(); ++i) {
    std::optional<std::string> docs;
    // Docs go on every third field (0, 3, 6, …), so both present and absent docs keys appear. The
    // optionality cycles with i. Spans start at 100 + 30·i, e.g. i = 2 gives 160..180; a 30 step
    // and 20 length keep neighbours apart.
    if (i % 3 == 0) docs = "Field number " + std::to_string(i) + ".";
    fields.push_back(field("f" + std::to_string(i), types[i], kOptionalities[i % kOptionalities.size()], docs,
                           static_cast<uint32_t>(100 + 30 * i)));
  }
  decl.shape = TypeShape{TypeShape::Struct{std::move(fields), false}};
  decl.docs = "Every kind of field.";
  decl.spans = decl_spans(90);
  return decl;
}

TypeDecl shape_type() {
  // A unit variant with no fields, docs or attr, beside Circle, which has one field and docs, so
  // both variant layouts are written.
  EnumVariant unit;
  unit.id = SymbolId::from_parts("enum_variant", {"crate", "Shape", "Dot"});
  unit.rust_name = "Dot";
  unit.wire_name = "dot";
  unit.spans = decl_spans(1010);
  EnumVariant circle;
  circle.id = SymbolId::from_parts("enum_variant", {"crate", "Shape", "Circle"});
  circle.rust_name = "Circle";
  circle.wire_name = "circle";
  circle.fields = {field("radius", TypeExpr::primitive(Primitive::F64), Optionality::Required, std::nullopt, 1050)};
  circle.docs = "A round one.";
  circle.spans = decl_spans(1040);
  TypeDecl decl;
  decl.id = SymbolId::from_parts("type", {"crate", "Shape"});
  decl.rust_path = {"crate", "Shape"};
  decl.rust_name = "Shape";
  decl.ts_name = "Shape";
  // The second member of Enum is left empty.
  decl.shape = TypeShape{TypeShape::Enum{{unit, circle}, {}}};
  decl.spans = decl_spans(1000);
  return decl;
}

TypeDecl newtype_type() {
  TypeDecl decl;
  decl.id = SymbolId::from_parts("type", {"crate", "UserId"});
  decl.rust_path = {"crate", "ids", "UserId"};
  decl.rust_name = "UserId";
  decl.ts_name = "UserId";
  // This is the only newtype over an external type; ReadRejectsUnknownVariants edits its "Uuid"
  // text.
  decl.shape = TypeShape{TypeShape::Newtype{TypeExpr::external(ExternalType::Uuid)}};
  decl.spans = decl_spans(1100);
  return decl;
}

/// A generic declaration: its parameters, and a use binding them.
TypeDecl generic_type() {
  TypeDecl decl;
  decl.id = SymbolId::from_parts("type", {"crate", "Page"});
  decl.rust_path = {"crate", "Page"};
  decl.rust_name = "Page";
  decl.ts_name = "Page";
  decl.type_params = {"T", "Cursor"};
  // Page refers to itself with arguments T and U8, so a named type with type arguments sits inside
  // a tuple next to bare params.
  TypeExpr nested = TypeExpr::named(decl.id, "Page", {TypeExpr::param("T"), TypeExpr::primitive(Primitive::U8)});
  decl.shape = TypeShape{TypeShape::Newtype{TypeExpr::tuple(
      {TypeExpr::list(TypeExpr::param("T")), TypeExpr::option(TypeExpr::param("Cursor")), std::move(nested)})}};
  decl.spans = decl_spans(1150);
  return decl;
}

ErrorDecl api_error() {
  // NotFound has docs and no fields. Invalid has one field, no docs and differing second and third
  // strings, so both presence cases of those keys are covered.
  ErrorVariant not_found{SymbolId::from_parts("error_variant", {"crate", "ApiError", "NotFound"}),
                         "NotFound",
                         "NotFound",
                         std::nullopt,
                         404,
                         {},
                         "Nothing there.",
                         decl_spans(1210)};
  ErrorVariant invalid{SymbolId::from_parts("error_variant", {"crate", "ApiError", "Invalid"}),
                       "Invalid",
                       "InvalidInput",
                       std::nullopt,
                       422,
                       {field("reason", TypeExpr::primitive(Primitive::String), Optionality::Required, std::nullopt,
                              1250)},
                       std::nullopt,
                       decl_spans(1240)};
  ErrorDecl decl;
  decl.id = SymbolId::from_parts("error", {"crate", "ApiError"});
  decl.rust_path = {"crate", "errors", "ApiError"};
  decl.rust_name = "ApiError";
  decl.ts_name = "ApiError";
  decl.variants = {not_found, invalid};
  decl.docs = "What can go wrong.";
  decl.spans = decl_spans(1200);
  return decl;
}

Endpoint endpoint(std::string name, HttpMethod method, Transport transport, uint16_t status, SuccessBody body,
                  uint32_t at) {
  // The route defaults to "/" + name and the TS name to name + "Client"; callers overwrite what
  // they need.
  Endpoint e;
  e.id = SymbolId::from_parts("endpoint", {"crate", "handlers", name});
  e.rust_path = {"crate", "handlers", name};
  e.rust_name = name;
  e.ts_module = "handlers";
  e.ts_name = name + "Client";
  e.route = "/" + name;
  e.method = method;
  e.success = SuccessChannel{transport, status, std::move(body)};
  // By default every endpoint carries an attr span at..at+2; events and ping reset it to cover the
  // absent case.
  e.spans = decl_spans(at, span(at, at + 2));
  return e;
}

/// A contract that uses every variant of every enumeration and every optional
/// key both present and absent.
Contract all_variants_contract() {
  Contract contract;
  contract.package = PackageMeta{"@acme/api-client", "acme-api"};

  // One required path param and two optional query params, with a Uuid and a DateTimeUtc.
  Endpoint get_user = endpoint("get_user", HttpMethod::Get, Transport::Unary, 200,
                               SuccessBody{SuccessBody::Json{user_ref()}}, 2000);
  get_user.route = "/users/{id}";
  get_user.request.path_params = {param("id", TypeExpr::external(ExternalType::Uuid), true, 2010)};
  get_user.request.query_params = {param("verbose", TypeExpr::primitive(Primitive::Bool), false, 2020),
                                   param("at", TypeExpr::external(ExternalType::DateTimeUtc), false, 2030)};
  get_user.errors = {ErrorRef{SymbolId::from_parts("error", {"crate", "ApiError"}), "ApiError"}};

  Endpoint create_user = endpoint("create_user", HttpMethod::Post, Transport::Unary, 201,
                                  SuccessBody{SuccessBody::Empty{}}, 2100);
  create_user.request.body = RequestBody{RequestBody::Json{user_ref()}};
  // The docs hold quote, backslash, each short-escaped control, other controls below 0x20, DEL,
  // multi-byte UTF-8 and "/", so the golden file exercises the whole escaping table.
  create_user.docs = std::string("quote \" backslash \\ bs \b ff \f nl \n cr \r tab \t one \x01 us \x1f del \x7f ") +
                     "é 中 😀 slash / end";
  // Two mounts, where remove has one and the others none, so router_mounts is seen with several,
  // one and no entries.
  create_user.router_mounts = {span(3000, 3040, "src/router.rs"), span(3100, 3140, "src/router.rs")};
  create_user.allow_unused = true;

  Endpoint events = endpoint("events", HttpMethod::Get, Transport::Sse, 200,
                             SuccessBody{SuccessBody::Stream{TypeExpr::named(
                                 SymbolId::from_parts("type", {"crate", "Shape"}), "Shape")}},
                             2200);
  events.spans.attr.reset();

  Endpoint upload = endpoint("upload", HttpMethod::Put, Transport::BinaryUpload, 204,
                             SuccessBody{SuccessBody::Empty{}}, 2300);
  upload.request.body = RequestBody{RequestBody::Binary{}};

  Endpoint download = endpoint("download", HttpMethod::Patch, Transport::BinaryDownload, 200,
                               SuccessBody{SuccessBody::Binary{}}, 2400);
  Endpoint remove = endpoint("remove", HttpMethod::Delete, Transport::Unary, 204,
                             SuccessBody{SuccessBody::Empty{}}, 2500);
  remove.router_mounts = {span(3200, 3230, "src/router.rs")};

  // The helper's Empty body is replaced by Page<User, String>, so a named type with bound
  // arguments appears as a success body.
  remove.success.body = SuccessBody{SuccessBody::Json{TypeExpr::named(
      SymbolId::from_parts("type", {"crate", "Page"}), "Page", {user_ref(), TypeExpr::primitive(Primitive::String)})}};
  contract.endpoints = {get_user, create_user, events, upload, download, remove};
  contract.types = {everything_type(), shape_type(), newtype_type(), generic_type()};
  contract.errors = {api_error()};
  return contract;
}

std::optional<std::string> read_text(const char* path) {
  // Binary mode keeps the bytes exactly as stored. nullopt means the file could not be opened, not
  // that it is empty.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ContractJsonTest, GoldenAllVariants) {
  std::string text = contract_to_json(all_variants_contract());
  const char* update = std::getenv("VANTREL_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites the golden file. The comparison that follows then passes by
  // construction, so the diff must be reviewed by hand.
  if (update && std::string_view(update) == "1") {
    // The temporary stream is flushed and closed at the end of this statement, before read_text
    // opens the file.
    std::ofstream(kGoldenPath, std::ios::binary) << text;
  }
  std::optional<std::string> golden = read_text(kGoldenPath);
  ASSERT_TRUE(golden) << "missing " << kGoldenPath << "; run with VANTREL_UPDATE_GOLDEN=1";
  EXPECT_EQ(text, *golden);
}

TEST(ContractJsonTest, GoldenReadsBackToTheSameContract) {
  std::optional<std::string> golden = read_text(kGoldenPath);
  ASSERT_TRUE(golden);
  // This checks the round trip: the parsed contract equals the one built in code, and writing it
  // again reproduces the file byte for byte.
  auto contract = contract_from_json(*golden);
  ASSERT_TRUE(contract.ok()) << contract.error();
  EXPECT_EQ(*contract, all_variants_contract());
  EXPECT_EQ(contract_to_json(*contract), *golden);
}

TEST(ContractJsonTest, EmptyContractLayout) {
  // A default Contract still writes schema_version 3 and both package strings. It uses two-space
  // indentation, writes empty arrays as [] and ends without a trailing newline.
  EXPECT_EQ(contract_to_json(Contract{}),
            "{\n"
            "  \"schema_version\": 3,\n"
            "  \"package\": {\n"
            "    \"ts_package\": \"\",\n"
            "    \"cargo_package\": \"\"\n"
            "  },\n"
            "  \"endpoints\": [],\n"
            "  \"types\": [],\n"
            "  \"errors\": []\n"
            "}");
}

TEST(ContractJsonTest, BodylessEndpointKeepsOnlyRequiredKeys) {
  Contract contract;
  contract.endpoints.push_back(
      endpoint("ping", HttpMethod::Get, Transport::Unary, 200, SuccessBody{SuccessBody::Empty{}}, 0));
  // With attr reset and no docs, mounts or body, every optional key of the endpoint is absent.
  contract.endpoints[0].spans.attr.reset();
  std::string text = contract_to_json(contract);
  // The request object is written even with no body, and both param arrays appear even when empty.
  EXPECT_NE(text.find("      \"request\": {\n"
                      "        \"path_params\": [],\n"
                      "        \"query_params\": []\n"
                      "      },\n"),
            std::string::npos)
      << text;
  // Searching for "null" checks that absent optionals are left out, not written as null.
  for (std::string_view absent : {"\"docs\"", "\"attr\"", "\"router_mounts\"", "\"allow_unused\"",
                                  "null"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

TEST(ContractJsonTest, QuoteEscapes) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view("\0", 1), R"("\u0000")"},
      {"\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"/é😀", "\"/é😀\""},
  };
  for (const Case& c : cases) EXPECT_EQ(json_quote(c.in), c.out) << c.out;
}

TEST(ContractJsonTest, ReadErrorsNameThePlace) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Each error names the first failing place as a path: $ is the root, .key a member and [n] an
  // array index. Input that does not parse at all carries no path.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[]", "$: expected an object"},
      {R"({"schema_version": 3})", "$: missing key \"package\""},
      {R"({"schema_version": -1})", "$.schema_version: expected an integer from 0 to 4294967295"},
      {R"({"schema_version": 3, "package": {"ts_package": 1, "cargo_package": ""}})",
       "$.package.ts_package: expected a string"},
      {R"({"schema_version": 3, "package": {"ts_package": "", "cargo_package": ""}, "endpoints": [{}]})",
       "$.endpoints[0]: missing key \"id\""},
  };
  for (const Case& c : cases) {
    auto result = contract_from_json(c.text);
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error(), c.error) << c.text;
  }
}

TEST(ContractJsonTest, ReadRejectsUnknownVariants) {
  Contract contract;
  contract.types.push_back(newtype_type());
  std::string text = contract_to_json(contract);
  std::string bad = text;
  // 6 is the length of "\"Uuid\"" with its quotes. The contract holds a single Uuid, so find hits
  // the newtype's inner type.
  bad.replace(bad.find("\"Uuid\""), 6, "\"Guid\"");
  auto result = contract_from_json(bad);
  ASSERT_FALSE(result.ok());
  // The path goes through the variant names Newtype and External as if they were object keys.
  EXPECT_EQ(result.error(), "$.types[0].shape.Newtype.External: unknown variant \"Guid\"");
}

}  // namespace
}  // namespace vantrel::model
