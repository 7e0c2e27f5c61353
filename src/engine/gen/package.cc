// Package assembly: the fixed file set of one generated TypeScript package,
// and writing it to disk. Writing is incremental (unchanged files keep their
// modification time, so watchers and the TypeScript server see no churn) and
// atomic per file (a temporary file beside the target is renamed over it, so
// an interrupted run never leaves a truncated generated file).
#include "engine/gen/package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "base/read_file.h"
#include "engine/gen/ownership.h"
#include "engine/gen/schemas.h"

namespace vantrel::engine::gen {

namespace fs = std::filesystem;

void TsLowering::emit(std::string path, const std::vector<Item>& items) {
  emit_text(std::move(path), kFileHeader, items);
}

void TsLowering::emit_text(std::string path, std::string_view header, const std::vector<Item>& items) {
  Printer printer = this->printer();
  printer.out = header;
  for (const auto& item : items) printer.item(item);
  emit_printed(std::move(path), std::move(printer));
}

void TsLowering::emit_printed(std::string path, Printer&& printer) {
  auto marks = finish_marks(path, printer.out, printer.marks);
  package_.marks.insert(package_.marks.end(), std::make_move_iterator(marks.begin()),
                        std::make_move_iterator(marks.end()));
  package_.files.push_back(GeneratedFile{std::move(path), std::move(printer.out)});
}

namespace {

constexpr std::string_view kRuntime = "@vantrel/effect-runtime";
constexpr std::string_view kCompat = "@vantrel/effect-runtime/compat";

Item import(std::vector<std::string> names, std::string_view from, bool type_only = false) {
  return Item{Item::Import{std::move(names), std::string(from), type_only}};
}

/// An import of runtime names, each under the name the package uses for it.
Item runtime_import(const TsLowering& lowering, const std::vector<std::string>& names, std::string_view from,
                    bool type_only = false) {
  std::vector<std::string> specifiers;
  for (const std::string& name : names) specifiers.push_back(lowering.runtime().specifier(name));
  return import(std::move(specifiers), from, type_only);
}

std::vector<std::string> names_of(const NameSet& set) { return {set.begin(), set.end()}; }

/// How many types (in generation order) the head of schemas.ts lowers: a
/// type and an endpoint cost about the same to generate, so the head takes
/// half of all of them, and the tail and the other files share the rest.
size_t schemas_split(const model::Contract& contract) {
  return std::min(contract.types.size(), (contract.types.size() + contract.endpoints.size() + 1) / 2);
}

/// Prints the items of the types in `order` as they are made, a few types at
/// a time: holding the syntax of every type until the file is printed was
/// the largest thing generation kept alive. The printer sees the same items
/// in the same order either way.
void print_types(TsLowering& lowering, const std::vector<const model::TypeDecl*>& order, std::vector<Item>& items,
                 Printer& printer) {
  constexpr size_t kItemsPerBatch = 64;
  auto print = [&] {
    for (const Item& item : items) printer.item(item);
    items.clear();
  };
  for (const auto* decl : order) {
    lowering.type_items(*decl, items);
    if (items.size() >= kItemsPerBatch) print();
  }
  print();
}

void emit_schemas_head(TsLowering& lowering) {
  std::vector<Item> items;
  std::vector<std::string> runtime_values;
  if (lowering.types_need_big_integer()) runtime_values.push_back("bigInteger");
  if (uses_rename_on_send(lowering.contract())) runtime_values.push_back("renameOnSend");
  if (!runtime_values.empty()) items.push_back(runtime_import(lowering, runtime_values, kRuntime));
  items.push_back(runtime_import(lowering, {"Schema"}, kCompat));
  std::vector<const model::TypeDecl*> order = lowering.topo_sorted_types();
  order.resize(std::min(order.size(), schemas_split(lowering.contract())));
  Printer printer = lowering.printer();
  printer.out = kFileHeader;
  print_types(lowering, order, items, printer);
  lowering.emit_printed("schemas.ts", std::move(printer));
}

void emit_schemas_tail(TsLowering& lowering) {
  std::vector<const model::TypeDecl*> order = lowering.topo_sorted_types();
  // The head reports what ordering finds; the tail only needs the order.
  lowering.diagnostics().clear();
  size_t first = std::min(order.size(), schemas_split(lowering.contract()));
  order.erase(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(first));
  std::vector<Item> items;
  Printer printer = lowering.printer();
  print_types(lowering, order, items, printer);
  lowering.emit_printed("schemas.ts", std::move(printer));
}

void emit_errors(TsLowering& lowering) {
  std::vector<Item> items;
  items.push_back(runtime_import(lowering, {"ApiClientError"}, kRuntime, true));
  if (lowering.errors_need_big_integer()) {
    items.push_back(runtime_import(lowering, {"bigInteger", "decodeWithSchema"}, kRuntime));
  } else {
    items.push_back(runtime_import(lowering, {"decodeWithSchema"}, kRuntime));
  }
  items.push_back(runtime_import(lowering, {"Effect", "Schema"}, kCompat));
  NameSet referenced;
  for (const model::ErrorDecl& error : lowering.contract().errors)
    for (const auto& variant : error.variants)
      for (const auto& field : variant.fields) collect_named(field.ty, referenced);
  if (!referenced.empty()) items.push_back(import(names_of(referenced), "./schemas"));
  for (const auto& error : lowering.contract().errors) lowering.error_items(error, items);
  lowering.emit("errors.ts", items);
}

void emit_client(TsLowering& lowering) {
  const std::string& ts_package = lowering.contract().package.ts_package;
  std::vector<Item> items;
  items.push_back(import({"FetchClientConfig"}, kRuntime, true));
  items.push_back(import({"Context", "Layer"}, kCompat));
  items.push_back(Item::blank());
  Expr service = Expr::call_expr(Expr::call("Context.Service<ApiConfig, FetchClientConfig>", {}),
                                 exprs(Expr::str(ts_package + "/ApiConfig")));
  items.push_back(Item{Item::Class{"ApiConfig", "Configuration service consumed by every generated accessor.",
                                   std::nullopt, std::move(service)}});
  items.push_back(Item::blank());
  Expr body = Expr::call(
      "Layer.succeed", exprs(Expr::raw("ApiConfig"), Expr::member_call("ApiConfig", "of", exprs(Expr::raw("config")))));
  items.push_back(Item{Item::Function{"layer",
                                      {{"config", "FetchClientConfig"}},
                                      "Layer.Layer<ApiConfig>",
                                      "Provides the API configuration to generated accessors.",
                                      std::nullopt,
                                      std::move(body),
                                      ""}});
  lowering.emit("client.ts", items);
}

/// Endpoints grouped by module, modules in byte order, contract order within.
std::map<std::string, std::vector<const model::Endpoint*>> modules_of(const model::Contract& contract) {
  std::map<std::string, std::vector<const model::Endpoint*>> modules;
  for (const auto& endpoint : contract.endpoints) modules[endpoint.ts_module].push_back(&endpoint);
  return modules;
}

/// One endpoint's items, lowered and printed on their own.
GenMemo::Printed print_endpoint(TsLowering& lowering, const model::Endpoint& endpoint) {
  GenMemo::Printed printed;
  const size_t diagnostics = lowering.diagnostics().size();
  std::vector<Item> items;
  lowering.endpoint_items(endpoint, printed.imports, items);
  Printer printer = lowering.printer();
  for (const Item& item : items) printer.item(item);
  printed.text = std::move(printer.out);
  printed.marks = std::move(printer.marks);
  printed.diagnostics.assign(lowering.diagnostics().begin() + static_cast<std::ptrdiff_t>(diagnostics),
                             lowering.diagnostics().end());
  return printed;
}

/// Appends `names` to `into`.
void add_all(NameSet& into, const NameSet& names) { into.insert(names.begin(), names.end()); }

/// One endpoint module: its imports, then each endpoint's printed items in
/// order. `printed` is parallel to `endpoints`; the lowering already holds
/// the diagnostics of every endpoint.
void emit_module(TsLowering& lowering, const std::string& module,
                 const std::vector<const model::Endpoint*>& endpoints,
                 const std::vector<const GenMemo::Printed*>& printed) {
  EndpointImports imports;
  for (const GenMemo::Printed* one : printed) {
    add_all(imports.runtime_values, one->imports.runtime_values);
    add_all(imports.runtime_types, one->imports.runtime_types);
    add_all(imports.compat, one->imports.compat);
    add_all(imports.schemas, one->imports.schemas);
  }
  imports.runtime_types.insert("ApiClientError");
  NameSet errors;
  for (const auto* endpoint : endpoints) {
    for (const auto& ref : endpoint->errors) {
      errors.insert(ref.name);
      errors.insert("decode" + ref.name);
    }
  }

  std::vector<Item> items;
  items.push_back(runtime_import(lowering, names_of(imports.runtime_types), kRuntime, true));
  if (!imports.runtime_values.empty()) {
    items.push_back(runtime_import(lowering, names_of(imports.runtime_values), kRuntime));
  }
  if (!imports.compat.empty()) items.push_back(runtime_import(lowering, names_of(imports.compat), kCompat));
  items.push_back(import({"ApiConfig"}, "../client"));
  if (!imports.schemas.empty()) items.push_back(import(names_of(imports.schemas), "../schemas"));
  if (!errors.empty()) items.push_back(import(names_of(errors), "../errors"));
  Printer printer = lowering.printer();
  printer.out = kFileHeader;
  for (const Item& item : items) printer.item(item);
  // Printed text does not depend on where it lands: each endpoint's text
  // follows, its marks moved along by the bytes before it.
  for (const GenMemo::Printed* one : printed) {
    const uint64_t offset = printer.out.size();
    auto moved = [offset](uint32_t at) {
      return static_cast<uint32_t>(std::min<uint64_t>(at + offset, std::numeric_limits<uint32_t>::max()));
    };
    printer.out += one->text;
    for (const PrintedMark& mark : one->marks) {
      printer.marks.push_back(PrintedMark{mark.symbol, mark.kind, moved(mark.start), moved(mark.end)});
    }
  }
  lowering.emit_printed("endpoints/" + module + ".ts", std::move(printer));
}

void emit_index(TsLowering& lowering, const std::vector<std::string>& modules) {
  std::vector<Item> items;
  items.push_back(Item{Item::ExportAll{"./schemas"}});
  items.push_back(Item{Item::ExportAll{"./errors"}});
  items.push_back(Item{Item::ExportNamed{{"ApiConfig", "layer"}, "./client"}});
  for (const auto& module : modules) items.push_back(Item{Item::ExportNamespace{module, "./endpoints/" + module}});
  lowering.emit("index.ts", items);
}

/// "../" once per component of the package directory, so that paths in
/// tsconfig.json reach the workspace root from the package.
std::string up_to_root(const std::string& package_dir) {
  std::string up;
  for (const auto& part : fs::path(package_dir)) {
    const auto& text = part.native();
    if (text.empty() || text == ".") continue;
    up += "../";
  }
  return up;
}

}  // namespace

std::string package_json(const std::string& ts_package) {
  return "{\n  \"name\": \"" + ts_package +
         "\",\n  \"version\": \"0.0.0\",\n  \"private\": true,\n  \"type\": \"module\",\n  \"sideEffects\": false\n}\n";
}

std::string tsconfig_json(const std::string& ts_package, const GenOptions& options) {
  std::vector<std::pair<std::string, std::string>> mappings = {{ts_package, "./index.ts"},
                                                               {ts_package + "/*", "./*"}};
  std::vector<std::string> includes = {"\"./**/*.ts\""};
  if (options.package_dir) {
    std::string up = up_to_root(*options.package_dir);
    if (!options.app_src.empty()) {
      const std::string& first = options.app_src.front();
      std::string app = first.substr(0, first.find('/'));
      if (!app.empty() && app.find('*') == std::string::npos) {
        // The app is a member of the workspace root's npm workspace, and npm
        // installs a workspace's dependencies into the root's node_modules;
        // the app's own directory never gets one.
        std::string nm = up + "node_modules";
        mappings.emplace_back("@vantrel/effect-runtime", nm + "/@vantrel/effect-runtime/src/index.ts");
        mappings.emplace_back("@vantrel/effect-runtime/compat", nm + "/@vantrel/effect-runtime/src/compat.ts");
        mappings.emplace_back("effect", nm + "/effect/dist/index.d.ts");
      }
    }
    for (const auto& pattern : options.app_src) includes.push_back("\"" + up + pattern + "\"");
  }
  std::string lines;
  for (size_t i = 0; i < mappings.size(); ++i) {
    if (i > 0) lines += ",\n";
    lines += "      \"" + mappings[i].first + "\": [\"" + mappings[i].second + "\"]";
  }
  std::string include_list;
  for (size_t i = 0; i < includes.size(); ++i) {
    if (i > 0) include_list += ", ";
    include_list += includes[i];
  }
  return "{\n  \"compilerOptions\": {\n    \"strict\": true,\n    \"noEmit\": true,\n    \"target\": \"ES2022\",\n"
         "    \"module\": \"ESNext\",\n    \"moduleResolution\": \"bundler\",\n    \"skipLibCheck\": true,\n"
         "    \"plugins\": [{ \"name\": \"@vantrel/typescript-plugin\" }],\n    \"paths\": {\n" +
         lines + "\n    }\n  },\n  \"include\": [" + include_list + "]\n}\n";
}

namespace {

/// Every file but schemas.ts. With `remember`, every endpoint is recorded
/// there; with `previous` as well (the printed endpoints of a generation from
/// the same types, errors and runtime names), an endpoint that is unchanged
/// is taken over from it (and moved out of it) instead of being lowered and
/// printed again.
GenResult generate_rest(const model::Contract& contract, const RuntimeNames& runtime, const GenOptions& options,
                        GenMemo::Endpoints* previous, GenMemo::Endpoints* remember) {
  TsLowering lowering(contract, runtime, options.big_integers, options.print);
  emit_errors(lowering);
  emit_client(lowering);
  auto modules = modules_of(contract);
  std::vector<std::string> module_names;
  std::deque<GenMemo::Printed> unremembered;  // printed for one module only
  for (const auto& [module, endpoints] : modules) {
    module_names.push_back(module);
    std::vector<const GenMemo::Printed*> printed;
    for (const model::Endpoint* endpoint : endpoints) {
      const std::string key(endpoint->id.str());
      // A second endpoint of the same id is printed, neither taken over nor
      // remembered.
      const bool remembered = remember && !remember->contains(key);
      if (remembered && previous) {
        auto found = previous->find(key);
        if (found != previous->end() && *found->second.endpoint == *endpoint) {
          auto& diagnostics = lowering.diagnostics();
          diagnostics.insert(diagnostics.end(), found->second.printed.diagnostics.begin(),
                             found->second.printed.diagnostics.end());
          GenMemo::Endpoint& entry = remember->emplace(key, std::move(found->second)).first->second;
          entry.endpoint = endpoint;  // the baseline's record goes with the baseline
          printed.push_back(&entry.printed);
          continue;
        }
      }
      GenMemo::Printed* slot = nullptr;
      if (remembered) {
        GenMemo::Endpoint& entry = (*remember)[key];
        entry.endpoint = endpoint;
        slot = &entry.printed;
      } else {
        slot = &unremembered.emplace_back();
      }
      *slot = print_endpoint(lowering, *endpoint);
      printed.push_back(slot);
    }
    emit_module(lowering, module, endpoints, printed);
    unremembered.clear();
  }
  emit_index(lowering, module_names);
  auto& package = lowering.package();
  package.files.push_back(GeneratedFile{"package.json", package_json(contract.package.ts_package)});
  package.files.push_back(GeneratedFile{"tsconfig.json", tsconfig_json(contract.package.ts_package, options)});
  return GenResult{std::move(package), std::move(lowering.diagnostics())};
}

/// The head or the tail of schemas.ts.
GenResult schemas_part(const model::Contract& contract, const RuntimeNames& runtime, const GenOptions& options,
                       GenPart part) {
  TsLowering lowering(contract, runtime, options.big_integers, options.print);
  if (part == GenPart::SchemasHead) {
    emit_schemas_head(lowering);
  } else {
    emit_schemas_tail(lowering);
  }
  return GenResult{std::move(lowering.package()), std::move(lowering.diagnostics())};
}

}  // namespace

GenResult generate_part(const model::Contract& contract, const GenOptions& options, GenPart part) {
  RuntimeNames runtime = RuntimeNames::for_contract(contract);
  if (part == GenPart::Rest) return generate_rest(contract, runtime, options, nullptr, nullptr);
  return schemas_part(contract, runtime, options, part);
}

namespace {

/// The whole package from its parts: schemas.ts is the head's text followed
/// by the tail's (whose marks move along with it), then the other files;
/// marks and diagnostics in the same order.
GenResult merge_parts(GenResult head, GenResult tail, GenResult rest) {
  GenResult merged = std::move(head);
  // One allocation for all the marks: there is one per declared name.
  merged.package.marks.reserve(merged.package.marks.size() + tail.package.marks.size() + rest.package.marks.size());
  auto append = [](auto& to, auto& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  };
  // The tail's text continues the head's schemas.ts (its first and only
  // file), starting on a fresh line: its marks move down by the head's
  // lines and along by its bytes, and keep their columns.
  if (!merged.package.files.empty() && !tail.package.files.empty()) {
    std::string& text = merged.package.files.front().contents;
    auto bytes = static_cast<uint32_t>(text.size());
    auto lines = static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n'));
    for (Mark& mark : tail.package.marks) {
      mark.start += bytes;
      mark.end += bytes;
      mark.line += lines;
    }
    text += tail.package.files.front().contents;
  }
  append(merged.package.marks, tail.package.marks);
  append(merged.diagnostics, tail.diagnostics);
  append(merged.package.files, rest.package.files);
  append(merged.package.marks, rest.package.marks);
  append(merged.diagnostics, rest.diagnostics);
  return merged;
}

/// `schemas` (kept by the memo) followed by `rest`, as `merge_parts` joins
/// them. The kept part is copied once, straight into vectors of their final
/// size: copying it whole and then growing its vectors moved every one of
/// its marks a second time.
GenResult join_kept(const GenResult& schemas, GenResult rest) {
  GenResult joined;
  auto join = [](auto& to, const auto& kept, auto& from) {
    to.reserve(kept.size() + from.size());
    to.insert(to.end(), kept.begin(), kept.end());
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  };
  join(joined.package.files, schemas.package.files, rest.package.files);
  join(joined.package.marks, schemas.package.marks, rest.package.marks);
  join(joined.diagnostics, schemas.diagnostics, rest.diagnostics);
  return joined;
}

}  // namespace

void GenMemo::saw(const model::Contract& contract) {
  baseline.reset();
  seen_ = model::RecordPlacement::of(contract);
}

void GenMemo::begin_run() { seen_.reset(); }

void GenMemo::adopt(std::shared_ptr<const model::Contract> contract) {
  // Moving a contract moves its vectors' buffers with it, so the records of
  // the contract generation read are still where it saw them.
  const bool same = contract && seen_ && model::RecordPlacement::of(*contract) == *seen_;
  baseline = same ? std::move(contract) : nullptr;
}

GenResult generate(const model::Contract& contract, const GenOptions& options, const base::RunBoth& run_both,
                   GenMemo* memo) {
  // A memo holds printed text; a generation that prints nothing neither
  // takes it over nor records any.
  if (!options.print) memo = nullptr;
  // Every part names the runtime's exports alike; they are worked out once.
  RuntimeNames runtime = RuntimeNames::for_contract(contract);
  GenResult head, tail, rest;
  GenMemo::Endpoints endpoints;
  GenMemo::Endpoints* remember = memo ? &endpoints : nullptr;
  if (memo && memo->baseline && memo->schemas && memo->baseline->types == contract.types &&
      memo->baseline->errors == contract.errors && memo->runtime == runtime &&
      memo->big_integers == options.big_integers) {
    rest = generate_rest(contract, runtime, options, &memo->endpoints, remember);
    memo->endpoints = std::move(endpoints);
    memo->saw(contract);
    return join_kept(*memo->schemas, std::move(rest));
  }
  run_both(
      [&] {
        rest = generate_rest(contract, runtime, options, nullptr, remember);
        tail = schemas_part(contract, runtime, options, GenPart::SchemasTail);
      },
      [&] { head = schemas_part(contract, runtime, options, GenPart::SchemasHead); });
  if (!memo) return merge_parts(std::move(head), std::move(tail), std::move(rest));
  memo->saw(contract);
  memo->runtime = std::move(runtime);
  memo->big_integers = options.big_integers;
  memo->schemas = merge_parts(std::move(head), std::move(tail), {});
  memo->endpoints = std::move(endpoints);
  return join_kept(*memo->schemas, std::move(rest));
}

// ---------------------------------------------------------------------------
// Writing

namespace {

std::string system_error_text(int error) { return std::system_category().message(error); }

/// Writes all of `contents` to `fd`; errno on failure, 0 on success.
int write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    contents.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

/// Replaces `full` with `contents` through a temporary file in the same
/// directory; 0 on success, else the errno of the failing step. The
/// temporary is created with mode 0666 so the process umask applies as for
/// any newly created file, and it is removed on failure.
int replace_file_errno(const fs::path& full, std::string_view contents) {
  std::string base = "." + full.filename().string() + "." + std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path temp = full.parent_path() / (base + std::to_string(attempt) + ".tmp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    int error = write_all(fd, contents);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), full.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temp.c_str());
    return error;
  }
  return EEXIST;
}

/// Whether `full` is still the file last left there with a text of `digest`.
bool unchanged_since_written(const WrittenFiles& written, const fs::path& full, const TextDigest& digest) {
  auto found = written.find(full);
  if (found == written.end() || found->second.digest != digest) return false;
  std::optional<base::FileStamp> stamp = base::file_stamp(full, base::Links::Stop);
  return stamp && *stamp == found->second.stamp;
}

/// Remembers that `full` now holds a text of `digest`.
void remember(WrittenFiles& written, const fs::path& full, const TextDigest& digest) {
  std::optional<base::FileStamp> stamp = base::file_stamp(full, base::Links::Stop);
  if (!stamp) {
    written.erase(full);
    return;
  }
  written[full] = WrittenFile{digest, *stamp};
}

}  // namespace

TextDigest text_digest(std::string_view text) {
  // Two lanes over the same 8-byte words: MurmurHash64A's, and one with
  // another multiplier over the words rotated, so that the lanes do not
  // collide together.
  constexpr uint64_t kMul = 0xc6a4a7935bd1e995ULL;
  constexpr uint64_t kOtherMul = 0x9fb21c651e98df25ULL;
  auto mix = [](uint64_t word, uint64_t mul, int shift) {
    word *= mul;
    word ^= word >> shift;
    return word * mul;
  };
  const uint64_t length = text.size();
  uint64_t first = 0x9e3779b97f4a7c15ULL ^ (length * kMul);
  uint64_t second = 0x2545f4914f6cdd1dULL ^ (length * kOtherMul);
  auto add = [&](uint64_t word) {
    first = (first ^ mix(word, kMul, 47)) * kMul;
    second = (second ^ mix((word << 29) | (word >> 35), kOtherMul, 32)) * kOtherMul;
  };
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    add(word);
  }
  if (at < text.size()) {
    uint64_t tail = 0;
    std::memcpy(&tail, text.data() + at, text.size() - at);
    add(tail);
  }
  return TextDigest{length, mix(first, kMul, 47), mix(second, kOtherMul, 32)};
}

base::Result<base::Unit, std::string> replace_file(const fs::path& path, std::string_view contents) {
  if (int error = replace_file_errno(path, contents); error != 0) return base::err(system_error_text(error));
  return base::Unit{};
}

base::Result<bool, std::string> write_package(const fs::path& dir, const GeneratedPackage& package,
                                              const std::vector<GeneratedFile>& extra, WrittenFiles* written) {
  std::vector<const GeneratedFile*> planned;
  for (const auto& file : package.files) planned.push_back(&file);
  for (const auto& file : extra) planned.push_back(&file);
  DirectorySurvey survey = survey_package_dir(dir, planned);
  if (survey.foreign) {
    return base::err("refusing to write " + dir.lexically_normal().string() + ": it holds " +
                     survey.foreign->lexically_normal().string() +
                     ", which vantrel did not write; give the package a directory of its own (`out-dir` or the "
                     "package's `ts` name in vantrel.toml), or move the file away");
  }
  bool changed = false;
  for (const GeneratedFile* file : planned) {
    fs::path full = dir / file->path;
    // One hash of the text serves the comparison and the memory after it.
    const TextDigest digest = written ? text_digest(file->contents) : TextDigest{};
    if (written && unchanged_since_written(*written, full, digest)) continue;
    auto existing = base::read_file(full);
    if (existing && *existing == file->contents) {
      if (written) remember(*written, full, digest);
      continue;
    }
    fs::path parent = full.parent_path();
    std::error_code ec;
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) return base::err("failed to create " + parent.string() + ": " + ec.message());
    if (int error = replace_file_errno(full, file->contents); error != 0)
      return base::err("failed to write " + full.string() + ": " + system_error_text(error));
    if (written) remember(*written, full, digest);
    changed = true;
  }
  for (const fs::path& path : survey.stale) {
    if (written) written->erase(path);
    std::error_code remove_ec;
    fs::remove(path, remove_ec);  // a failed deletion is not an error; it still counts as a change
    changed = true;
  }
  return changed;
}

}  // namespace vantrel::engine::gen
