// Client lowering: the items of one endpoint (arguments interface, route
// constant, client function over one of the four runtime constructors), the
// imports they record, and their marks. The two worked endpoints are golden
// files; the rest is a table of endpoints, one behaviour each.
#include "engine/gen/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/gen/golden.h"
#include "engine/gen/print.h"

namespace vantrel::engine::gen {
namespace {

using model::HttpMethod;
using model::Primitive;
using model::SymbolId;
using model::Transport;
using model::TypeExpr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The module file name passed to finish_marks and describe_marks; marks are reported against this
// path.
const std::string kModuleFile = "endpoints/users.ts";

TypeExpr prim(Primitive p) { return TypeExpr::primitive(p); }
// Named types get ids from ("type", name). ErrorUsedAsBodyType instead builds a named type
// carrying an error's id.
TypeExpr named(const std::string& name) { return TypeExpr::named(SymbolId::from_parts("type", {name}), name); }

// The id comes from ("param", "api::handler", name), so two parameters with the same name get
// equal ids. Parameters are required unless `required` is false.
model::Param param(const std::string& name, TypeExpr ty, bool required = true) {
  model::Param p;
  p.id = SymbolId::from_parts("param", {"api::handler", name});
  p.name = name;
  p.ty = std::move(ty);
  p.required = required;
  return p;
}

// Baseline endpoint: the Rust name equals the TS name, it lives in module "users", and it has a
// unary 200 empty success with no parameters, body, errors or docs. Each test overrides only what
// it checks.
model::Endpoint endpoint(const std::string& ts_name, HttpMethod method, const std::string& route) {
  model::Endpoint e;
  e.id = SymbolId::from_parts("endpoint", {"api", ts_name});
  e.rust_path = {"api", ts_name};
  e.rust_name = ts_name;
  e.ts_module = "users";
  e.ts_name = ts_name;
  e.route = route;
  e.method = method;
  e.success = model::SuccessChannel{Transport::Unary, 200, model::SuccessBody{model::SuccessBody::Empty{}}};
  return e;
}

// Every success built here uses status 200.
model::SuccessChannel success(Transport transport, model::SuccessBody::Value body) {
  return model::SuccessChannel{transport, 200, model::SuccessBody{std::move(body)}};
}

// Appends an error reference whose id comes from ("error", name), and which is decoded as
// decode<name> in the output.
void add_error(model::Endpoint& e, const std::string& name) {
  e.errors.push_back(model::ErrorRef{SymbolId::from_parts("error", {name}), name});
}

/// The endpoint of the worked unary example: GET /users/{id}.
model::Endpoint get_user() {
  // One path parameter, a JSON body of the named type User, one error and a single-line doc
  // comment.
  model::Endpoint e = endpoint("getUser", HttpMethod::Get, "/users/{id}");
  e.request.path_params.push_back(param("id", prim(Primitive::U64)));
  e.success = success(Transport::Unary, model::SuccessBody::Json{named("User")});
  add_error(e, "UserError");
  e.docs = "Fetch one user.";
  return e;
}

/// The endpoint of the worked event-stream example: GET /events.
model::Endpoint stream_events() {
  // No arguments and no errors; the SSE transport streams Event values.
  model::Endpoint e = endpoint("streamEvents", HttpMethod::Get, "/events");
  e.success = success(Transport::Sse, model::SuccessBody::Stream{named("Event")});
  return e;
}

/// What lowering one endpoint produced, printed as its module file would
/// print it (without the header and imports, which package assembly adds).
struct Lowered {
  // The printed items of one endpoint, starting with the blank line the printer emits before the
  // first item.
  std::string text;
  // Marks already converted to line and character positions by finish_marks.
  std::vector<Mark> marks;
  // Names recorded during lowering, which package assembly would later turn into imports.
  EndpointImports imports;
  // Diagnostics read from the lowering after endpoint_items has run.
  std::vector<model::Diagnostic> diagnostics;
};

// The contract defaults to empty, so named types are not matched against any declaration. All
// items go through one Printer, which makes mark offsets positions in the joined text;
// finish_marks then derives lines and characters from that same text.
Lowered lower_endpoint(const model::Endpoint& e, const model::Contract& contract = {}) {
  TsLowering lowering(contract);
  Lowered out;
  std::vector<Item> items;
  lowering.endpoint_items(e, out.imports, items);
  Printer printer;
  for (const Item& item : items) printer.item(item);
  out.text = printer.out;
  out.marks = finish_marks(kModuleFile, printer.out, printer.marks);
  out.diagnostics = lowering.diagnostics();
  return out;
}

// getline splits on '\n' and yields no empty entry for the final newline, so each entry is a whole
// output line without its terminator.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Prints the four name sets in a fixed order, joined with ", " in the set's own iteration order.
// An empty set prints nothing after the colon, as in "types: \n".
std::string imports_text(const EndpointImports& imports) {
  auto join = [](const NameSet& names) {
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
  };
  return "values: " + join(imports.runtime_values) + "\ntypes: " + join(imports.runtime_types) +
         "\ncompat: " + join(imports.compat) + "\nschemas: " + join(imports.schemas) + "\n";
}

// --- worked examples ----------------------------------------------------------

TEST(ClientGolden, UnaryGetUser) {
  // Decoding User directly needs decodeWithSchema and the User schema but not Schema. The unary
  // constructor comes from the runtime, and Effect is recorded as a compat name.
  Lowered out = lower_endpoint(get_user());
  testing::expect_golden("client-get-user.ts", out.text);
  testing::expect_golden("client-get-user.marks", testing::describe_marks(out.marks, {{kModuleFile, out.text}}));
  EXPECT_EQ(imports_text(out.imports),
            "values: decodeWithSchema, makeUnaryHttpClient\ntypes: \ncompat: Effect\nschemas: User\n");
  EXPECT_THAT(out.diagnostics, IsEmpty());
}

TEST(ClientGolden, SseStreamEvents) {
  // Event streams add Stream to the compat names alongside Effect.
  Lowered out = lower_endpoint(stream_events());
  testing::expect_golden("client-stream-events.ts", out.text);
  testing::expect_golden("client-stream-events.marks", testing::describe_marks(out.marks, {{kModuleFile, out.text}}));
  EXPECT_EQ(imports_text(out.imports),
            "values: decodeWithSchema, makeSseClient\ntypes: \ncompat: Effect, Stream\nschemas: Event\n");
}

TEST(ClientGolden, MarksNameTheParameterAndTheFunction) {
  Lowered out = lower_endpoint(get_user());
  // Exactly two marks: one on the path parameter and one on the client function's name.
  ASSERT_EQ(out.marks.size(), 2u);
  const model::Endpoint e = get_user();
  EXPECT_EQ(out.marks[0].kind, MarkKind::Param);
  EXPECT_EQ(out.marks[0].symbol, e.request.path_params[0].id.str());
  EXPECT_EQ(out.text.substr(out.marks[0].start, out.marks[0].end - out.marks[0].start), "id");
  EXPECT_EQ(out.marks[0].line, 2u);
  EXPECT_EQ(out.marks[0].character, 11u);
  EXPECT_EQ(out.marks[1].kind, MarkKind::Endpoint);
  EXPECT_EQ(out.marks[1].symbol, e.id.str());
  EXPECT_EQ(out.text.substr(out.marks[1].start, out.marks[1].end - out.marks[1].start), "getUser");
  EXPECT_EQ(out.marks[1].line, 11u);
}

// --- table of endpoints ---------------------------------------------------------

struct Case {
  // Labels the case in SCOPED_TRACE output.
  std::string name;
  // Builds a fresh endpoint for each run.
  std::function<model::Endpoint()> build;
  std::vector<std::string> lines;   ///< each must be a whole line of the output
  std::vector<std::string> absent;  ///< substrings that must not occur
  std::string imports;              ///< imports_text of the recorded sets
};

// One behaviour per entry; each `lines` entry is matched against a whole output line, indentation
// included.
std::vector<Case> cases() {
  std::vector<Case> table;
  table.push_back({
      "optional query parameter is optional in the interface, still encoded",
      [] {
        // An optional U32 becomes `page?: number` but is still encoded. A list of User becomes
        // ReadonlyArray<User> and decodes with Schema.Array(User), which adds Schema to the compat
        // names.
        auto e = endpoint("listUsers", HttpMethod::Get, "/users");
        e.request.query_params.push_back(param("page", prim(Primitive::U32), false));
        e.request.query_params.push_back(param("q", prim(Primitive::String), true));
        e.success = success(Transport::Unary, model::SuccessBody::Json{TypeExpr::list(named("User"))});
        return e;
      },
      {"export interface ListUsersArgs {", "  readonly page?: number", "  readonly q: string",
       "export const listUsers = (args: ListUsersArgs): Effect.Effect<ReadonlyArray<User>, ApiClientError, "
       "ApiConfig> =>",
       "      encode: (args) => ({", "        query: {", "          page: args.page,", "          q: args.q,",
       "      decodeSuccess: (input) => decodeWithSchema(input, Schema.Array(User)),"},
      {"path: {", "decodeError"},
      "values: decodeWithSchema, makeUnaryHttpClient\ntypes: \ncompat: Effect, Schema\nschemas: User\n",
  });
  table.push_back({
      "parameter names that are no identifiers are quoted and read with brackets",
      [] {
        // "user-id" and "2fa" are no identifiers, so they are quoted as keys and read with
        // brackets. The Uuid external type prints as string and records no schema.
        auto e = endpoint("getMember", HttpMethod::Get, "/orgs/{org}/members/{user-id}");
        e.request.path_params.push_back(param("org", prim(Primitive::String)));
        e.request.path_params.push_back(param("user-id", TypeExpr::external(model::ExternalType::Uuid)));
        e.request.query_params.push_back(param("2fa", prim(Primitive::Bool), false));
        return e;
      },
      {"  readonly org: string", "  readonly \"user-id\": string", "  readonly \"2fa\"?: boolean", "        path: {",
       "          org: args.org,", "          \"user-id\": args[\"user-id\"],", "          \"2fa\": args[\"2fa\"],",
       "  path: \"/orgs/{org}/members/{user-id}\","},
      {},
      "values: makeUnaryHttpClient\ntypes: \ncompat: Effect\nschemas: \n",
  });
  table.push_back({
      "binary upload body",
      [] {
        // A binary body becomes a `body: BinaryRequestBody` property (a runtime type name) and is
        // sent with bodyKind "binary" without encodeWithSchema. The error is the third type
        // argument and is decoded by decodeUserError.
        auto e = endpoint("uploadAvatar", HttpMethod::Put, "/users/{id}/avatar");
        e.request.path_params.push_back(param("id", prim(Primitive::U64)));
        e.request.body = model::RequestBody{model::RequestBody::Binary{}};
        e.success = success(Transport::BinaryUpload, model::SuccessBody::Json{named("Avatar")});
        add_error(e, "UserError");
        return e;
      },
      {"  readonly id: number", "  readonly body: BinaryRequestBody", "  method: \"PUT\",",
       "export const uploadAvatar = (args: UploadAvatarArgs): Effect.Effect<Avatar, UserError | ApiClientError, "
       "ApiConfig> =>",
       "  ApiConfig.use((config) => makeBinaryUploadClient<UploadAvatarArgs, Avatar, UserError>(",
       "        body: args.body,", "        bodyKind: \"binary\",",
       "      decodeSuccess: (input) => decodeWithSchema(input, Avatar),", "      decodeError: decodeUserError,",
       "  )(args))"},
      {"encodeWithSchema"},
      "values: decodeWithSchema, makeBinaryUploadClient\ntypes: BinaryRequestBody\ncompat: Effect\nschemas: Avatar\n",
  });
  table.push_back({
      "binary upload without a success body",
      [] {
        // With no success body the result is void and decodes with Effect.succeed(undefined). With
        // no errors the error type argument is never, so no decoder is needed.
        auto e = endpoint("putBlob", HttpMethod::Post, "/blobs");
        e.request.body = model::RequestBody{model::RequestBody::Binary{}};
        e.success = success(Transport::BinaryUpload, model::SuccessBody::Empty{});
        return e;
      },
      {"export const putBlob = (args: PutBlobArgs): Effect.Effect<void, ApiClientError, ApiConfig> =>",
       "  ApiConfig.use((config) => makeBinaryUploadClient<PutBlobArgs, void, never>(",
       "      decodeSuccess: () => Effect.succeed(undefined),"},
      {"decodeWithSchema", "decodeError"},
      "values: makeBinaryUploadClient\ntypes: BinaryRequestBody\ncompat: Effect\nschemas: \n",
  });
  table.push_back({
      "JSON body is encoded with its schema; an empty success decodes to undefined",
      [] {
        // A JSON body is encoded with its named schema and has no bodyKind, and the empty success
        // again decodes to undefined.
        auto e = endpoint("createUser", HttpMethod::Post, "/users");
        e.request.body = model::RequestBody{model::RequestBody::Json{named("NewUser")}};
        e.success = success(Transport::Unary, model::SuccessBody::Empty{});
        add_error(e, "UserError");
        return e;
      },
      {"export interface CreateUserArgs {", "  readonly body: NewUser", "  method: \"POST\",",
       "export const createUser = (args: CreateUserArgs): Effect.Effect<void, UserError | ApiClientError, "
       "ApiConfig> =>",
       "  ApiConfig.use((config) => makeUnaryHttpClient<CreateUserArgs, void, UserError>(",
       "      encode: (args) => ({", "        body: encodeWithSchema(args.body, NewUser),",
       "      decodeSuccess: () => Effect.succeed(undefined),"},
      {"bodyKind", "query: {"},
      "values: encodeWithSchema, makeUnaryHttpClient\ntypes: \ncompat: Effect\nschemas: NewUser\n",
  });
  table.push_back({
      "JSON body built from a schema call imports Schema",
      [] {
        // Map<String, Option<Tag>> prints as Readonly<Record<string, Tag | null>>. Its schema is
        // built from Schema calls, so Schema joins the compat names while Tag alone is recorded as
        // a schema name.
        auto e = endpoint("setTags", HttpMethod::Patch, "/tags");
        e.request.body = model::RequestBody{
            model::RequestBody::Json{TypeExpr::map(prim(Primitive::String), TypeExpr::option(named("Tag")))}};
        return e;
      },
      {"  readonly body: Readonly<Record<string, Tag | null>>", "  method: \"PATCH\",",
       "        body: encodeWithSchema(args.body, Schema.Record(Schema.String, Schema.NullOr(Tag))),"},
      {},
      "values: encodeWithSchema, makeUnaryHttpClient\ntypes: \ncompat: Effect, Schema\nschemas: Tag\n",
  });
  table.push_back({
      "binary download has no decodeSuccess and yields bytes",
      [] {
        // A binary download yields Uint8Array. Its constructor takes only the arguments and error
        // type arguments and gets no decodeSuccess, so decodeWithSchema is never recorded.
        auto e = endpoint("downloadReport", HttpMethod::Get, "/reports/{id}");
        e.request.path_params.push_back(param("id", prim(Primitive::I64)));
        e.success = success(Transport::BinaryDownload, model::SuccessBody::Binary{});
        add_error(e, "ReportError");
        return e;
      },
      {"export const downloadReport = (args: DownloadReportArgs): Effect.Effect<Uint8Array, ReportError | "
       "ApiClientError, ApiConfig> =>",
       "  ApiConfig.use((config) => makeBinaryDownloadClient<DownloadReportArgs, ReportError>(",
       "      decodeError: decodeReportError,"},
      {"decodeSuccess"},
      "values: makeBinaryDownloadClient\ntypes: \ncompat: Effect\nschemas: \n",
  });
  table.push_back({
      "no arguments and no errors: void, void 0, never, no encode",
      [] {
        // Without parameters or a body there is no interface, no encode and no `args`. The client
        // is typed over void and applied to `void 0`.
        auto e = endpoint("deleteAll", HttpMethod::Delete, "/all");
        return e;
      },
      {"export const deleteAllRoute = {", "  method: \"DELETE\",", "  path: \"/all\",", "} as const",
       "export const deleteAll = (): Effect.Effect<void, ApiClientError, ApiConfig> =>",
       "  ApiConfig.use((config) => makeUnaryHttpClient<void, void, never>(",
       "      decodeSuccess: () => Effect.succeed(undefined),", "  )(void 0))"},
      {"interface", "encode", "decodeError", "args"},
      "values: makeUnaryHttpClient\ntypes: \ncompat: Effect\nschemas: \n",
  });
  table.push_back({
      "event stream with arguments and an error",
      [] {
        // An event stream returns Stream.Stream. The client is built inside Effect.succeed and
        // lifted with Stream.unwrap, which closes with four parentheses after (args).
        auto e = endpoint("watchUser", HttpMethod::Get, "/users/{id}/events");
        e.request.path_params.push_back(param("id", prim(Primitive::U64)));
        e.success = success(Transport::Sse, model::SuccessBody::Stream{TypeExpr::list(named("Change"))});
        add_error(e, "UserError");
        return e;
      },
      {"export const watchUser = (args: WatchUserArgs): Stream.Stream<ReadonlyArray<Change>, UserError | "
       "ApiClientError, ApiConfig> =>",
       "  Stream.unwrap(ApiConfig.use((config) => Effect.succeed(makeSseClient<WatchUserArgs, "
       "ReadonlyArray<Change>, UserError>(",
       "      decodeSuccess: (input) => decodeWithSchema(input, Schema.Array(Change)),",
       "      decodeError: decodeUserError,", "  )(args))))"},
      {},
      "values: decodeWithSchema, makeSseClient\ntypes: \ncompat: Effect, Schema, Stream\nschemas: Change\n",
  });
  table.push_back({
      "an Sse transport without a stream body falls back to the unary client",
      [] {
        // The Sse transport only selects the SSE client when the body is a stream; here it falls
        // back to the unary client and records neither Stream nor makeSseClient.
        auto e = endpoint("poll", HttpMethod::Get, "/poll");
        e.success = success(Transport::Sse, model::SuccessBody::Json{prim(Primitive::Bool)});
        return e;
      },
      {"export const poll = (): Effect.Effect<boolean, ApiClientError, ApiConfig> =>",
       "  ApiConfig.use((config) => makeUnaryHttpClient<void, boolean, never>(",
       "      decodeSuccess: (input) => decodeWithSchema(input, Schema.Boolean),"},
      {"Stream", "makeSseClient"},
      "values: decodeWithSchema, makeUnaryHttpClient\ntypes: \ncompat: Effect, Schema\nschemas: \n",
  });
  table.push_back({
      "multi-line docs; route text is escaped as a string literal",
      [] {
        // A leading underscore blocks capitalisation, so the names become _pingArgs and
        // _pingRoute. Quotes in the route are escaped, and the blank doc line prints as " * " with
        // a trailing space.
        auto e = endpoint("_ping", HttpMethod::Get, "/ping/\"x\"");
        e.request.query_params.push_back(param("n", prim(Primitive::U8), false));
        e.docs = "Checks liveness.\n\nAnswers quickly.";
        return e;
      },
      {"export interface _pingArgs {", "export const _pingRoute = {", "  path: \"/ping/\\\"x\\\"\",", "/**",
       " * Checks liveness.", " * ", " * Answers quickly.", " */",
       "export const _ping = (args: _pingArgs): Effect.Effect<void, ApiClientError, ApiConfig> =>"},
      {},
      "values: makeUnaryHttpClient\ntypes: \ncompat: Effect\nschemas: \n",
  });
  return table;
}

TEST(ClientCases, Table) {
  // Every case must lower without diagnostics, in addition to its own lines, absent texts and
  // imports.
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Lowered out = lower_endpoint(c.build());
    std::vector<std::string> lines = lines_of(out.text);
    for (const std::string& line : c.lines) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing line: " << line << "\nin:\n"
                                                                          << out.text;
    }
    // Absent texts are searched across the whole output, not line by line.
    for (const std::string& text : c.absent) {
      EXPECT_EQ(out.text.find(text), std::string::npos) << "unexpected: " << text << "\nin:\n" << out.text;
    }
    EXPECT_EQ(imports_text(out.imports), c.imports);
    EXPECT_THAT(out.diagnostics, IsEmpty());
  }
}

TEST(ClientCases, EndpointWithoutArgumentsStartsWithOneBlankLine) {
  // The exact output for the plainest endpoint: a leading blank line, the route constant, a blank
  // line, then the client with the config and options object. There is no doc comment.
  Lowered out = lower_endpoint(endpoint("health", HttpMethod::Get, "/health"));
  EXPECT_EQ(out.text,
            "\n"
            "export const healthRoute = {\n"
            "  method: \"GET\",\n"
            "  path: \"/health\",\n"
            "} as const\n"
            "\n"
            "export const health = (): Effect.Effect<void, ApiClientError, ApiConfig> =>\n"
            "  ApiConfig.use((config) => makeUnaryHttpClient<void, void, never>(\n"
            "    config,\n"
            "    {\n"
            "      method: \"GET\",\n"
            "      path: \"/health\",\n"
            "      decodeSuccess: () => Effect.succeed(undefined),\n"
            "    },\n"
            "  )(void 0))\n");
}

TEST(ClientCases, ParametersAreMarkedInOrderWithQuotedKeysWhole) {
  // Three marks come out in print order: the path parameter, the query parameter, then the
  // function. The quoted key's mark includes its quotes.
  auto e = endpoint("getMember", HttpMethod::Get, "/m/{user-id}");
  e.request.path_params.push_back(param("user-id", prim(Primitive::String)));
  e.request.query_params.push_back(param("page", prim(Primitive::U32), false));
  e.request.body = model::RequestBody{model::RequestBody::Json{prim(Primitive::String)}};
  Lowered out = lower_endpoint(e);
  std::vector<std::string> marked;
  for (const Mark& m : out.marks) {
    marked.push_back(std::string(mark_kind_name(m.kind)) + " " + out.text.substr(m.start, m.end - m.start));
  }
  // The body field and the route constant carry no mark.
  EXPECT_THAT(marked, ElementsAre("Param \"user-id\"", "Param page", "Endpoint getMember"));
  EXPECT_EQ(out.marks[0].symbol, e.request.path_params[0].id.str());
  EXPECT_EQ(out.marks[1].symbol, e.request.query_params[0].id.str());
  EXPECT_EQ(out.marks[2].symbol, e.id.str());
}

TEST(ClientCases, ErrorUsedAsBodyTypeIsReportedFromTheSchemaOnly) {
  // The error is declared in the contract and the body type carries that error's id, which is how
  // lowering tells it apart from an ordinary named type.
  model::Contract contract;
  model::ErrorDecl error;
  error.id = SymbolId::from_parts("error", {"UserError"});
  error.ts_name = "UserError";
  contract.errors.push_back(error);
  auto e = endpoint("report", HttpMethod::Post, "/report");
  e.request.body = model::RequestBody{model::RequestBody::Json{TypeExpr::named(error.id, "UserError")}};
  Lowered out = lower_endpoint(e, contract);
  // Exactly one error-as-type diagnostic is expected for this single use.
  ASSERT_EQ(out.diagnostics.size(), 1u);
  EXPECT_EQ(out.diagnostics[0].code, "error-as-type");
  EXPECT_EQ(out.diagnostics[0].message,
            "API error `UserError` is used as a field type; declare a separate Api enum instead");
}

TEST(ClientCases, ArgumentsSharingAPropertyAreNameCollisions) {
  // The query `id` collides with the path `id`, and the query `body` collides with the binary
  // body's property. `page` is distinct, so two diagnostics are expected, in argument order.
  auto e = endpoint("getItem", HttpMethod::Put, "/items/{id}");
  e.rust_name = "get_item";
  e.request.path_params.push_back(param("id", prim(Primitive::U64)));
  e.request.query_params.push_back(param("id", prim(Primitive::String), false));
  e.request.query_params.back().span = model::Span{"src/api.rs", 40, 42};
  e.request.query_params.push_back(param("body", prim(Primitive::String), false));
  e.request.query_params.push_back(param("page", prim(Primitive::U32), false));
  e.request.body = model::RequestBody{model::RequestBody::Binary{}};
  Lowered out = lower_endpoint(e);
  ASSERT_EQ(out.diagnostics.size(), 2u);
  EXPECT_EQ(out.diagnostics[0].code, "name-collision");
  EXPECT_EQ(out.diagnostics[0].message,
            "endpoint `get_item` has two arguments named `id`; the generated arguments object needs distinct names");
  // The diagnostic carries the second argument's span and names the endpoint by its Rust name.
  EXPECT_EQ(out.diagnostics[0].span, (model::Span{"src/api.rs", 40, 42}));
  EXPECT_EQ(out.diagnostics[1].message,
            "endpoint `get_item` has two arguments named `body`; the generated arguments object needs distinct names");
  // Lowering still produces the whole endpoint.
  EXPECT_NE(out.text.find("export const getItem = (args: GetItemArgs)"), std::string::npos);

  // Names that differ only in case ("Id" next to "id") do not collide. `bodyKind` is a key of the
  // encode object, not an arguments property, so it is no collision either.
  auto fine = endpoint("getItem", HttpMethod::Put, "/items/{id}");
  fine.request.path_params.push_back(param("id", prim(Primitive::U64)));
  fine.request.query_params.push_back(param("Id", prim(Primitive::U64)));
  fine.request.query_params.push_back(param("bodyKind", prim(Primitive::U64)));
  fine.request.body = model::RequestBody{model::RequestBody::Binary{}};
  EXPECT_THAT(lower_endpoint(fine).diagnostics, IsEmpty());
}

TEST(ClientNames, ArgsAccess) {
  // Names made only of identifier characters, including `$` and `_`, use dot access. Anything
  // else, the empty name included, is read with brackets around an escaped string literal.
  EXPECT_EQ(args_access("id"), "args.id");
  EXPECT_EQ(args_access("$ref_2"), "args.$ref_2");
  EXPECT_EQ(args_access("user-id"), "args[\"user-id\"]");
  EXPECT_EQ(args_access("2fa"), "args[\"2fa\"]");
  EXPECT_EQ(args_access(""), "args[\"\"]");
  EXPECT_EQ(args_access("a\"b"), "args[\"a\\\"b\"]");
}

TEST(ClientNames, ArgsAndRouteNames) {
  // Only a leading lowercase ASCII letter is capitalised. Names starting with `_`, `$` or
  // non-ASCII bytes keep their first character, and the empty name gives "Args". route_name
  // appends "Route" without capitalising.
  EXPECT_EQ(args_name("getUser"), "GetUserArgs");
  EXPECT_EQ(args_name("_ping"), "_pingArgs");
  EXPECT_EQ(args_name("Ping"), "PingArgs");
  EXPECT_EQ(args_name("$x"), "$xArgs");
  EXPECT_EQ(args_name(""), "Args");
  EXPECT_EQ(args_name("\xc3\xa9t\xc3\xa9"),
            "\xc3\xa9t\xc3\xa9"
            "Args");
  EXPECT_EQ(route_name("getUser"), "getUserRoute");
}

}  // namespace
}  // namespace vantrel::engine::gen
