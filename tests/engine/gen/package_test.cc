// Package assembly (the file set, imports, tsconfig.json, the worked example
// as golden files with its marks) and writing (incremental, atomic, stale
// files, failures).
#include "engine/gen/package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/gen/contracts.h"
#include "engine/gen/golden.h"

namespace vantrel::engine::gen {
namespace {

namespace fs = std::filesystem;
using namespace testing;

GenOptions acme_options() { return GenOptions{{"app/src/**/*.ts"}, "target/vantrel/packages/@acme/api"}; }

const GeneratedFile* find(const GeneratedPackage& package, std::string_view path) {
  for (const auto& f : package.files)
    if (f.path == path) return &f;
  return nullptr;
}

std::vector<std::string> paths_of(const GeneratedPackage& package) {
  std::vector<std::string> paths;
  for (const auto& f : package.files) paths.push_back(f.path);
  return paths;
}

TEST(Generate, WorkedPackageExample) {
  auto result = generate(acme_contract(), acme_options());
  EXPECT_TRUE(result.diagnostics.empty());
  EXPECT_EQ(paths_of(result.package),
            (std::vector<std::string>{"schemas.ts", "errors.ts", "client.ts", "endpoints/users.ts", "index.ts",
                                      "package.json", "tsconfig.json"}));
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& f : result.package.files) {
    expect_golden("acme-api/" + f.path, f.contents);
    files.emplace_back(f.path, f.contents);
  }
  expect_golden("acme-api.marks", describe_marks(result.package.marks, files));
  // Pure: a second call gives the same bytes, and so do its parts run at once.
  EXPECT_EQ(generate(acme_contract(), acme_options()).package, result.package);
  EXPECT_EQ(generate(acme_contract(), acme_options(), base::run_on_two_threads).package, result.package);
}

TEST(Generate, AMemoOfThePreviousGenerationChangesNothing) {
  // A long-lived caller's sequence of contracts; after each, generating with
  // the memo must give what generating from scratch gives.
  // Each generation's contract is adopted as the caller would, moved into
  // shared ownership.
  model::Contract contract = acme_contract();
  GenOptions options = acme_options();
  GenMemo memo;
  auto step = [&](const char* what) {
    SCOPED_TRACE(what);
    GenResult fresh = generate(contract, options);
    model::Contract generated = contract;
    GenResult remembered = generate(generated, options, base::run_on_two_threads, &memo);
    EXPECT_EQ(remembered.package, fresh.package);
    EXPECT_EQ(remembered.diagnostics.size(), fresh.diagnostics.size());
    memo.adopt(std::make_shared<const model::Contract>(std::move(generated)));
    EXPECT_TRUE(memo.baseline);
  };
  step("first generation");
  step("nothing changed");
  ASSERT_FALSE(contract.endpoints.empty());
  contract.endpoints.front().docs = "Changed docs.";
  step("an endpoint changed, the types did not");
  contract.endpoints.push_back(contract.endpoints.front());
  contract.endpoints.back().ts_name = "againUsers";
  step("an endpoint added: schemas.ts splits elsewhere");
  contract.endpoints.push_back(contract.endpoints.front());
  contract.endpoints.back().ts_name = "listOrders";
  contract.endpoints.back().ts_module = "orders";
  step("a second module");
  contract.endpoints.front().docs = "Changed docs again.";
  step("one module changed, the other taken over");
  contract.endpoints.pop_back();
  step("a module gone");
  ASSERT_FALSE(contract.types.empty());
  contract.types.front().edit().docs = "Changed type docs.";
  step("a type changed");
  contract.types.push_back(contract.types.front());
  contract.types.back().edit().ts_name = "Schema";
  contract.types.back().edit().id = model::SymbolId::from_parts("type", {"acme_api::Schema"});
  step("a type named like the runtime's Schema: every file aliases it");
  contract.types.pop_back();
  step("and gone again");
  options.big_integers = true;
  step("wide integers become bigints: nothing is taken over");
}

TEST(Generate, WithoutPrintingTheDiagnosticsAreTheSameAndAMemoIsLeftAlone) {
  model::Contract contract = acme_contract();
  ASSERT_FALSE(contract.endpoints.empty());
  // Two arguments of one name: an error that lowering, not printing, finds.
  model::Endpoint& endpoint = contract.endpoints.front();
  model::Param twice;
  twice.name = "twice";
  twice.ty = model::TypeExpr::primitive(model::Primitive::String);
  endpoint.request.query_params.push_back(twice);
  endpoint.request.query_params.push_back(twice);
  GenOptions silent = acme_options();
  silent.print = false;
  const GenResult printed = generate(contract, acme_options());
  GenMemo memo;
  const GenResult lowered = generate(contract, silent, base::run_on_two_threads, &memo);
  ASSERT_FALSE(printed.diagnostics.empty());
  EXPECT_EQ(lowered.diagnostics, printed.diagnostics);
  EXPECT_EQ(paths_of(lowered.package), paths_of(printed.package));
  EXPECT_TRUE(lowered.package.marks.empty());
  for (const GeneratedFile& file : lowered.package.files) {
    if (file.path.ends_with(".ts")) {
      EXPECT_LE(file.contents.size(), kFileHeader.size()) << file.path;
    }
  }
  // The memo took nothing from the silent generation: the next printing one
  // starts over and prints everything.
  EXPECT_FALSE(memo.schemas);
  EXPECT_TRUE(memo.endpoints.empty());
}

TEST(Generate, AMemoAdoptsOnlyTheContractItGeneratedFrom) {
  // Another contract, even an equal one, would let the memo compare with
  // records its printed endpoints do not come from.
  model::Contract contract = acme_contract();
  GenMemo memo;
  generate(contract, acme_options(), base::run_in_turn, &memo);
  memo.adopt(std::make_shared<const model::Contract>(acme_contract()));
  EXPECT_FALSE(memo.baseline);
  memo.adopt(std::make_shared<const model::Contract>(std::move(contract)));
  EXPECT_TRUE(memo.baseline);
  model::Contract next = acme_contract();
  generate(next, acme_options(), base::run_in_turn, &memo);
  EXPECT_FALSE(memo.baseline);  // a generation drops the baseline it compared with
  // A run that did not generate adopts nothing, even a contract lying where
  // the last one generated from lies.
  memo.begin_run();
  memo.adopt(std::make_shared<const model::Contract>(std::move(next)));
  EXPECT_FALSE(memo.baseline);
}

TEST(Generate, WideIntegersAsBigints) {
  // The worked example's `u64` id, in a package that makes wide integers
  // bigints: its type, its schema and the runtime import, in schemas.ts and
  // where an endpoint's path parameter uses it.
  GenOptions options = acme_options();
  options.big_integers = true;
  auto result = generate(acme_contract(), options);
  EXPECT_TRUE(result.diagnostics.empty());
  for (const char* path : {"schemas.ts", "endpoints/users.ts"}) {
    const GeneratedFile* file = find(result.package, path);
    ASSERT_NE(file, nullptr) << path;
    expect_golden(std::string("acme-api-bigint/") + path, file->contents);
  }
}

TEST(RuntimeNames, AliasesOnlyWhatThePackageDeclaresItself) {
  model::Contract c;
  model::TypeDecl schema;
  schema.ts_name = "Schema";
  c.types.push_back(schema);
  model::ErrorDecl error;
  error.ts_name = "WithSchema";  // its decoder is `decodeWithSchema`
  model::ErrorVariant variant;
  variant.tag = "Schema$";  // a tag may hold "$"; the alias steps past it
  error.variants.push_back(variant);
  c.errors.push_back(error);
  model::Endpoint endpoint;
  endpoint.ts_name = "makeSseClient";
  c.endpoints.push_back(endpoint);
  RuntimeNames names = RuntimeNames::for_contract(c);
  EXPECT_EQ(names.specifier("Schema"), "Schema as Schema$$");
  EXPECT_EQ(names.local("Schema"), "Schema$$");
  EXPECT_EQ(names.specifier("decodeWithSchema"), "decodeWithSchema as decodeWithSchema$");
  EXPECT_EQ(names.specifier("makeSseClient"), "makeSseClient as makeSseClient$");
  EXPECT_EQ(names.specifier("Effect"), "Effect");
  EXPECT_EQ(names.local("Stream"), "Stream");
  EXPECT_EQ(RuntimeNames::for_contract(acme_contract()).specifier("Schema"), "Schema");
}

TEST(Generate, NoErrorsNoEndpoints) {
  model::Contract c;
  c.package.ts_package = "@x/y";
  auto result = generate(c, GenOptions{});
  EXPECT_EQ(paths_of(result.package), (std::vector<std::string>{"schemas.ts", "errors.ts", "client.ts", "index.ts",
                                                                "package.json", "tsconfig.json"}));
  EXPECT_EQ(find(result.package, "errors.ts")->contents,
            "// Generated by vantrel. Do not edit.\n"
            "import type { ApiClientError } from \"@vantrel/effect-runtime\"\n"
            "import { decodeWithSchema } from \"@vantrel/effect-runtime\"\n"
            "import { Effect, Schema } from \"@vantrel/effect-runtime/compat\"\n");
  EXPECT_EQ(find(result.package, "index.ts")->contents,
            "// Generated by vantrel. Do not edit.\n"
            "export * from \"./schemas\"\n"
            "export * from \"./errors\"\n"
            "export { ApiConfig, layer } from \"./client\"\n");
  EXPECT_EQ(find(result.package, "schemas.ts")->contents,
            "// Generated by vantrel. Do not edit.\nimport { Schema } from \"@vantrel/effect-runtime/compat\"\n");
  EXPECT_TRUE(result.package.marks.empty());
}

TEST(Generate, ModulesInByteOrderAndErrorsImportReferencedSchemas) {
  auto c = acme_contract();
  auto e2 = get_user_endpoint();
  e2.ts_module = "Admin";
  e2.ts_name = "getAdmin";
  e2.id = id("endpoint", "getAdmin");
  c.endpoints.push_back(e2);
  c.errors[0].edit().variants.push_back(
      error_variant("UserError", "Bad", 400, {field("UserError::Bad", "who", model::TypeExpr::list(named("type", "User")))}));
  auto result = generate(c, GenOptions{});
  EXPECT_EQ(paths_of(result.package),
            (std::vector<std::string>{"schemas.ts", "errors.ts", "client.ts", "endpoints/Admin.ts",
                                      "endpoints/users.ts", "index.ts", "package.json", "tsconfig.json"}));
  const auto& index = find(result.package, "index.ts")->contents;
  EXPECT_NE(index.find("export * as Admin from \"./endpoints/Admin\"\nexport * as users from \"./endpoints/users\"\n"),
            std::string::npos);
  EXPECT_NE(find(result.package, "errors.ts")->contents.find("import { User } from \"./schemas\"\n"),
            std::string::npos);
}

TEST(TsConfig, MappingsAndIncludes) {
  auto mappings_of = [](const std::string& text) {
    auto start = text.find("\"paths\": {\n") + 11;
    return text.substr(start, text.find("\n    }\n") - start);
  };
  auto include_of = [](const std::string& text) {
    auto start = text.find("\"include\": ");
    return text.substr(start, text.find('\n', start) - start);
  };
  const std::string own = "      \"@a/b\": [\"./index.ts\"],\n      \"@a/b/*\": [\"./*\"]";
  {
    auto text = tsconfig_json("@a/b", GenOptions{{}, "out/pkg"});
    EXPECT_EQ(mappings_of(text), own);
    EXPECT_EQ(include_of(text), "\"include\": [\"./**/*.ts\"]");
  }
  {
    auto text = tsconfig_json("@a/b", GenOptions{{"**/*.ts", "web/x.ts"}, "out/pkg"});
    EXPECT_EQ(mappings_of(text), own);
    EXPECT_EQ(include_of(text), "\"include\": [\"./**/*.ts\", \"../../**/*.ts\", \"../../web/x.ts\"]");
  }
  {
    // The app "web" is a member of the root's npm workspace, so npm installs
    // its dependencies into the root's node_modules, never into web/.
    auto text = tsconfig_json("@a/b", GenOptions{{"web"}, "./out//pkg/"});
    EXPECT_EQ(mappings_of(text),
              own + ",\n      \"@vantrel/effect-runtime\": [\"../../node_modules/@vantrel/effect-runtime/src/index.ts\"]"
                    ",\n      \"@vantrel/effect-runtime/compat\": "
                    "[\"../../node_modules/@vantrel/effect-runtime/src/compat.ts\"]"
                    ",\n      \"effect\": [\"../../node_modules/effect/dist/index.d.ts\"]");
  }
  {
    // Without a package directory nothing outside the package is mentioned.
    auto text = tsconfig_json("@a/b", GenOptions{{"app/src/**/*.ts"}, std::nullopt});
    EXPECT_EQ(mappings_of(text), own);
    EXPECT_EQ(include_of(text), "\"include\": [\"./**/*.ts\"]");
  }
}

// ---------------------------------------------------------------------------
// Writing

class WritePackage : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vantrel-gen-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    dir_ = root_ / "pkg";
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  /// Every regular file below `dir`, relative, sorted.
  static std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), dir).generic_string());
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path root_;
  fs::path dir_;
};

TEST_F(WritePackage, FirstRunWritesSecondRunWritesNothing) {
  auto package = generate(acme_contract(), acme_options()).package;
  auto first = write_package(dir_, package);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(first.value());
  for (const auto& f : package.files) EXPECT_EQ(read(dir_ / f.path), f.contents) << f.path;
  EXPECT_EQ(listing(dir_), (std::vector<std::string>{"client.ts", "endpoints/users.ts", "errors.ts", "index.ts",
                                                     "package.json", "schemas.ts", "tsconfig.json"}));

  auto before = fs::last_write_time(dir_ / "schemas.ts");
  struct stat st_before {};
  ::stat((dir_ / "schemas.ts").c_str(), &st_before);
  auto second = write_package(dir_, package);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second.value());
  struct stat st_after {};
  ::stat((dir_ / "schemas.ts").c_str(), &st_after);
  // Not rewritten: same inode (a rewrite renames a new file in) and time.
  EXPECT_EQ(st_before.st_ino, st_after.st_ino);
  EXPECT_EQ(before, fs::last_write_time(dir_ / "schemas.ts"));
}

TEST_F(WritePackage, RememberedFilesAreTrustedOnlyWhileTheDiskStillHoldsThem) {
  auto contract = acme_contract();
  auto package = generate(contract, acme_options()).package;
  WrittenFiles written;
  ASSERT_TRUE(write_package(dir_, package, {}, &written).value());
  EXPECT_EQ(written.size(), package.files.size());
  EXPECT_EQ(written.at(dir_ / "schemas.ts").digest, text_digest(find(package, "schemas.ts")->contents));

  struct stat before {};
  ::stat((dir_ / "schemas.ts").c_str(), &before);
  auto again = write_package(dir_, package, {}, &written);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again.value());
  struct stat after {};
  ::stat((dir_ / "schemas.ts").c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);

  // Someone deletes one generated file and edits another: both come back,
  // as a run without memory would make them.
  fs::remove(dir_ / "client.ts");
  write(dir_ / "schemas.ts", std::string(kFileHeader) + "export const edited = 1\n");
  auto restored = write_package(dir_, package, {}, &written);
  ASSERT_TRUE(restored.ok());
  EXPECT_TRUE(restored.value());
  EXPECT_EQ(read(dir_ / "client.ts"), find(package, "client.ts")->contents);
  EXPECT_EQ(read(dir_ / "schemas.ts"), find(package, "schemas.ts")->contents);

  // A file vantrel did not write still stops the write, memory or not.
  write(dir_ / "endpoints/mine.ts", "export const mine = 1\n");
  auto refused = write_package(dir_, package, {}, &written);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("mine.ts"), std::string::npos);
  fs::remove(dir_ / "endpoints/mine.ts");

  // A new text of the same length, for a file the memory vouches for, is
  // written: the digest, not the size, tells texts apart.
  auto moved = contract;
  moved.endpoints[0].route = "/usurs/{id}";
  auto moved_package = generate(moved, acme_options()).package;
  const std::string& moved_text = find(moved_package, "endpoints/users.ts")->contents;
  ASSERT_EQ(moved_text.size(), find(package, "endpoints/users.ts")->contents.size());
  ASSERT_TRUE(write_package(dir_, moved_package, {}, &written).value());
  EXPECT_EQ(read(dir_ / "endpoints/users.ts"), moved_text);
  ASSERT_TRUE(write_package(dir_, package, {}, &written).value());

  // A module that goes away is deleted and forgotten.
  contract.endpoints[0].ts_module = "people";
  ASSERT_TRUE(write_package(dir_, generate(contract, acme_options()).package, {}, &written).value());
  EXPECT_FALSE(written.contains(dir_ / "endpoints/users.ts"));
  EXPECT_TRUE(written.contains(dir_ / "endpoints/people.ts"));
}

TEST_F(WritePackage, ChangedEndpointRewritesOnlyItsFiles) {
  auto contract = acme_contract();
  ASSERT_TRUE(write_package(dir_, generate(contract, acme_options()).package).ok());
  struct stat schemas_before {}, users_before {};
  ::stat((dir_ / "schemas.ts").c_str(), &schemas_before);
  ::stat((dir_ / "endpoints/users.ts").c_str(), &users_before);

  contract.endpoints[0].route = "/people/{id}";
  auto package = generate(contract, acme_options()).package;
  auto result = write_package(dir_, package);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value());
  struct stat schemas_after {}, users_after {};
  ::stat((dir_ / "schemas.ts").c_str(), &schemas_after);
  ::stat((dir_ / "endpoints/users.ts").c_str(), &users_after);
  EXPECT_EQ(schemas_before.st_ino, schemas_after.st_ino);
  EXPECT_NE(users_before.st_ino, users_after.st_ino);
  EXPECT_EQ(read(dir_ / "endpoints/users.ts"), find(package, "endpoints/users.ts")->contents);
}

TEST_F(WritePackage, RenamedModuleDeletesOldFileAndReportsChanged) {
  auto contract = acme_contract();
  ASSERT_TRUE(write_package(dir_, generate(contract, acme_options()).package).ok());
  contract.endpoints[0].ts_module = "people";
  auto package = generate(contract, acme_options()).package;
  ASSERT_TRUE(write_package(dir_, package).ok());
  EXPECT_FALSE(fs::exists(dir_ / "endpoints/users.ts"));
  EXPECT_TRUE(fs::exists(dir_ / "endpoints/people.ts"));

  // Removing the only stale file is a change even when every other file is
  // unchanged.
  write(dir_ / "endpoints/old.ts", std::string(kFileHeader) + "export {}\n");
  auto result = write_package(dir_, package);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value());
  EXPECT_FALSE(fs::exists(dir_ / "endpoints/old.ts"));
}

TEST_F(WritePackage, StaleGeneratedTsDeletedOtherFilesAndEmptyDirectoriesKept) {
  write(dir_ / "notes.ts", std::string(kFileHeader) + "export {}\n");
  write(dir_ / "deep/er/x.ts", "// Generated by vantrel. Do not edit.\r\n");
  write(dir_ / "README.md", "# readme");
  write(dir_ / "types.d.tsx", "");
  write(dir_ / "x.ts.bak", "");
  fs::create_directories(dir_ / "empty");
  fs::create_directories(dir_ / "endpoints");
  // An empty module directory: the contract below has no endpoints.
  model::Contract contract;
  contract.package.ts_package = "@acme/api";
  auto result = write_package(dir_, generate(contract, GenOptions{}).package);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value());
  EXPECT_FALSE(fs::exists(dir_ / "notes.ts"));
  EXPECT_FALSE(fs::exists(dir_ / "deep/er/x.ts"));
  EXPECT_TRUE(fs::is_directory(dir_ / "deep/er"));
  EXPECT_TRUE(fs::exists(dir_ / "README.md"));
  EXPECT_TRUE(fs::exists(dir_ / "types.d.tsx"));
  EXPECT_TRUE(fs::exists(dir_ / "x.ts.bak"));
  EXPECT_TRUE(fs::is_directory(dir_ / "empty"));
  EXPECT_TRUE(fs::is_directory(dir_ / "endpoints"));
}

// vantrel never replaces or deletes a file it did not write: the output
// directory may be anything the user configured, an app's sources included.
TEST_F(WritePackage, ForeignFilesRefuseTheWholeWrite) {
  const std::string header(kFileHeader);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> existing;
    const char* foreign;  ///< the file named, or null when the write goes ahead
  } cases[] = {
      {"an app's sources", {{"src/main.ts", "import x\n"}, {"package.json", "{}\n"}}, "package.json"},
      {"a hand-written module", {{"index.ts", header}, {"notes.ts", "// mine\n"}}, "notes.ts"},
      {"first of several, in path order", {{"b.ts", ""}, {"a/z.ts", ""}}, "a/z.ts"},
      {"someone else's contract.json", {{"contract.json", "{\"openapi\": \"3.1.0\"}\n"}}, "contract.json"},
      {"a module the user wrote where one is generated", {{"endpoints/users.ts", "export {}\n"}},
       "endpoints/users.ts"},
      {"an earlier generation's files", {{"index.ts", header + "old\n"}, {"package.json", "{ \"old\": 1 }\n"},
                                         {"client.ts", "\xff"}, {"contract.json", "{}"}}, nullptr},
      {"a contract.json vantrel wrote", {{"contract.json", "{\n  \"schema_version\": 2\n}\n"}}, nullptr},
      {"another package nested inside", {{"v2/package.json", "{}\n"}, {"v2/index.ts", "mine\n"}}, nullptr},
  };
  auto package = generate(acme_contract(), acme_options()).package;
  std::vector<GeneratedFile> extra = {{"contract.json", "{\n  \"schema_version\": 3\n}\n"}};
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    for (const auto& [path, text] : c.existing) write(dir_ / path, text);
    auto before = listing(dir_);
    auto result = write_package(dir_, package, extra);
    if (!c.foreign) {
      EXPECT_TRUE(result.ok()) << c.name << ": " << (result.ok() ? "" : result.error());
      continue;
    }
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), "refusing to write " + dir_.string() + ": it holds " + (dir_ / c.foreign).string() +
                                  ", which vantrel did not write; give the package a directory of its own "
                                  "(`out-dir` or the package's `ts` name in vantrel.toml), or move the file away")
        << c.name;
    EXPECT_EQ(listing(dir_), before) << c.name;
    for (const auto& [path, text] : c.existing) EXPECT_EQ(read(dir_ / path), text) << c.name << ": " << path;
  }
}

TEST_F(WritePackage, SymbolicLinksAreNeverTakenForGeneratedFiles) {
  write(root_ / "outside/mine.ts", std::string(kFileHeader));
  fs::create_directories(dir_);
  fs::create_symlink(root_ / "outside/mine.ts", dir_ / "linked.ts");
  auto result = write_package(dir_, generate(acme_contract(), acme_options()).package);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("it holds " + (dir_ / "linked.ts").string()), std::string::npos) << result.error();
  EXPECT_TRUE(fs::is_symlink(dir_ / "linked.ts"));
}

TEST_F(WritePackage, SymlinkedDirectoryIsNotFollowed) {
  fs::path outside = root_ / "outside";
  write(outside / "precious.ts", "keep me");
  fs::create_directories(dir_);
  fs::create_directory_symlink(outside, dir_ / "linked");
  model::Contract contract;
  contract.package.ts_package = "@acme/api";
  ASSERT_TRUE(write_package(dir_, generate(contract, GenOptions{}).package).ok());
  EXPECT_EQ(read(outside / "precious.ts"), "keep me");
}

TEST_F(WritePackage, OtherLineEndingsAndInvalidUtf8AreRewritten) {
  auto package = generate(acme_contract(), acme_options()).package;
  ASSERT_TRUE(write_package(dir_, package).ok());
  const auto& index = find(package, "index.ts")->contents;
  std::string crlf;
  for (char c : index) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write(dir_ / "index.ts", crlf);
  write(dir_ / "client.ts", "\xff\xfe");
  auto result = write_package(dir_, package);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value());
  EXPECT_EQ(read(dir_ / "index.ts"), index);
  EXPECT_EQ(read(dir_ / "client.ts"), find(package, "client.ts")->contents);
}

TEST_F(WritePackage, FailuresNameThePathAndLeaveNoPartialFile) {
  auto package = generate(acme_contract(), acme_options()).package;
  // A file where the endpoints directory should be.
  write(dir_ / "endpoints", "not a directory");
  write(dir_ / "stale.ts", std::string(kFileHeader));
  auto result = write_package(dir_, package);
  ASSERT_FALSE(result.ok());
  // The system's text for this case varies ("Not a directory" here).
  EXPECT_EQ(result.error().rfind("failed to create " + (dir_ / "endpoints").string() + ": ", 0), 0u) << result.error();
  // Files before the failure stay written; stale files are not removed.
  EXPECT_TRUE(fs::exists(dir_ / "client.ts"));
  EXPECT_FALSE(fs::exists(dir_ / "index.ts"));
  EXPECT_TRUE(fs::exists(dir_ / "stale.ts"));

  fs::remove(dir_ / "endpoints");
  fs::create_directories(dir_ / "index.ts");  // a directory cannot be replaced by a file
  result = write_package(dir_, package);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "failed to write " + (dir_ / "index.ts").string() + ": Is a directory");
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(WritePackage, UnwritableDirectoryFailsWithSystemError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
  auto package = generate(acme_contract(), acme_options()).package;
  fs::create_directories(dir_);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  auto result = write_package(dir_, package);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "failed to write " + (dir_ / "schemas.ts").string() + ": Permission denied");
}

}  // namespace
}  // namespace vantrel::engine::gen

namespace vantrel::engine::gen {
namespace {

using namespace testing;
using model::Optionality;
using model::Primitive;
using model::TypeExpr;

/// A contract that touches every generator path: all type shapes and
/// optionalities, errors with fields that name types, every transport and
/// body kind, quoted keys, endpoints without arguments or errors, and two
/// modules. Its package is a golden file and is type-checked end to end.
model::Contract kitchen_contract() {
  auto c = acme_contract();
  c.package.ts_package = "@acme/kitchen";
  c.types.push_back(struct_decl(
      "Page", {field("Page", "items", TypeExpr::list(named("type", "User"))),
               field("Page", "next", prim(Primitive::String), Optionality::Optional),
               field("Page", "cursor", prim(Primitive::I64), Optionality::OptionalNullable),
               field("Page", "meta", TypeExpr::map(prim(Primitive::String), TypeExpr::external(model::ExternalType::JsonValue))),
               field("Page", "content-type", TypeExpr::option(named("type", "UserId")), Optionality::Nullable,
                     "The kind of content.\nSecond line.")}));
  c.types.push_back(newtype_decl("UserId", TypeExpr::external(model::ExternalType::Uuid)));
  c.types.push_back(enum_decl(
      "Event", {enum_variant("Event", "Joined", "joined", {field("Event::Joined", "user", named("type", "User"))}),
                enum_variant("Event", "Left", "left")}));
  c.errors.push_back(error_decl(
      "UploadError", {error_variant("UploadError", "TooLarge", 413, {field("UploadError::TooLarge", "limit", prim(Primitive::U64))}),
                      error_variant("UploadError", "Rejected", 422, {field("UploadError::Rejected", "page", named("type", "Page"))})}));

  auto endpoint = [&](std::string module, std::string name, model::HttpMethod method, std::string route) {
    model::Endpoint e;
    e.id = id("endpoint", name);
    e.rust_name = name;
    e.ts_module = std::move(module);
    e.ts_name = std::move(name);
    e.method = method;
    e.route = std::move(route);
    return e;
  };
  {
    auto e = endpoint("users", "listUsers", model::HttpMethod::Get, "/users");
    e.request.query_params.push_back(param("listUsers", "page", prim(Primitive::U32), false));
    e.request.query_params.push_back(param("listUsers", "sort-by", prim(Primitive::String), true));
    e.success.body.value = model::SuccessBody::Json{named("type", "Page")};
    c.endpoints.push_back(e);
  }
  {
    auto e = endpoint("users", "createUser", model::HttpMethod::Post, "/users");
    e.request.body = model::RequestBody{model::RequestBody::Json{named("type", "User")}};
    e.success.status = 201;
    e.success.body.value = model::SuccessBody::Json{TypeExpr::list(named("type", "User"))};
    e.errors.push_back(model::ErrorRef{id("error", "UserError"), "UserError"});
    c.endpoints.push_back(e);
  }
  {
    auto e = endpoint("users", "deleteUser", model::HttpMethod::Delete, "/users/{user-id}");
    e.request.path_params.push_back(param("deleteUser", "user-id", named("type", "UserId"), true));
    e.success.body.value = model::SuccessBody::Empty{};
    c.endpoints.push_back(e);
  }
  {
    auto e = endpoint("files", "upload", model::HttpMethod::Put, "/files/{name}");
    e.request.path_params.push_back(param("upload", "name", prim(Primitive::String), true));
    e.request.body = model::RequestBody{model::RequestBody::Binary{}};
    e.success.transport = model::Transport::BinaryUpload;
    e.success.body.value = model::SuccessBody::Json{prim(Primitive::U64)};
    e.errors.push_back(model::ErrorRef{id("error", "UploadError"), "UploadError"});
    c.endpoints.push_back(e);
  }
  {
    auto e = endpoint("files", "download", model::HttpMethod::Get, "/files/{name}");
    e.request.path_params.push_back(param("download", "name", prim(Primitive::String), true));
    e.success.transport = model::Transport::BinaryDownload;
    e.success.body.value = model::SuccessBody::Binary{};
    c.endpoints.push_back(e);
  }
  {
    auto e = endpoint("events", "streamEvents", model::HttpMethod::Get, "/events");
    e.success.transport = model::Transport::Sse;
    e.success.body.value = model::SuccessBody::Stream{named("type", "Event")};
    e.docs = "Live events.";
    c.endpoints.push_back(e);
  }
  {
    auto e = endpoint("events", "ping", model::HttpMethod::Patch, "/ping");
    e.success.body.value = model::SuccessBody::Empty{};
    c.endpoints.push_back(e);
  }
  return c;
}

TEST(Generate, KitchenSinkPackage) {
  auto result = generate(kitchen_contract(), GenOptions{{"app/src/**/*.ts"}, "target/vantrel/packages/@acme/kitchen"});
  EXPECT_TRUE(result.diagnostics.empty());
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& f : result.package.files) {
    expect_golden("acme-kitchen/" + f.path, f.contents);
    files.emplace_back(f.path, f.contents);
  }
  expect_golden("acme-kitchen.marks", describe_marks(result.package.marks, files));
}

// schemas.ts is built in two parts that may run on different threads; joined,
// they must read exactly as one printer writing every type in order.
TEST(Generate, SchemasFromTwoPartsMatchOnePrinter) {
  model::Contract contract = kitchen_contract();
  // Without endpoints the head takes only half of the types.
  contract.endpoints.clear();
  GenOptions options{{"app/src/**/*.ts"}, std::nullopt};
  GenResult tail = generate_part(contract, options, GenPart::SchemasTail);
  ASSERT_EQ(tail.package.files.size(), 1u);
  ASSERT_FALSE(tail.package.files.front().contents.empty()) << "the split should leave types to the tail";

  TsLowering whole(contract);
  std::vector<Item> items;
  items.push_back(Item{Item::Import{{"Schema"}, "@vantrel/effect-runtime/compat", false}});
  for (const auto* decl : whole.topo_sorted_types()) whole.type_items(*decl, items);
  whole.emit("schemas.ts", items);

  GenResult merged = generate(contract, options);
  EXPECT_EQ(merged.package.files.front(), whole.package().files.front());
  std::vector<Mark> schema_marks;
  for (const Mark& mark : merged.package.marks) {
    if (mark.file == "schemas.ts") schema_marks.push_back(mark);
  }
  EXPECT_EQ(schema_marks, whole.package().marks);
}

}  // namespace
}  // namespace vantrel::engine::gen
