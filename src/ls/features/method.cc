/*
 * Holds the table of feature entries and the helpers entries shape their answers with. The proxy
 * finds an entry by method name, merges the entries' capabilities into the server's, and wraps
 * rust-analyzer's location answers with the server's own places through with_own_locations.
 */
#include "ls/features/method.h"

#include <utility>

#include "ls/features/definition.h"
#include "ls/features/hover.h"
#include "ls/features/references.h"
#include "ls/features/rename.h"
#include "ls/routing.h"

namespace vantrel::ls {

// find_method scans this list in order and returns the first entry whose name matches.
const std::vector<const Method*>& methods() {
  static const std::vector<const Method*> kAll = {
      &hover::method(), &definition::method(), &references::method(), &rename::method(), &rename::prepare_method(),
  };
  return kAll;
}

const Method* find_method(std::string_view name) {
  for (const Method* method : methods())
    if (method->name == name) return method;
  return nullptr;
}

json with_method_capabilities(json capabilities, bool standing_alone) {
  if (!capabilities.is_object()) capabilities = json::object();
  for (const Method* method : methods()) {
    // Entries with no key, such as prepareRename, are announced by another entry and are skipped.
    if (method->capability.empty() || method->capability_value == nullptr) continue;
    if (standing_alone && !method->extends_errors) continue;
    const std::string key(method->capability);
    // A key already present is kept, so an announcement from rust-analyzer is never overwritten.
    if (!capabilities.contains(key)) capabilities[key] = method->capability_value();
  }
  return capabilities;
}

json result_answer(json result) { return json{{"result", std::move(result)}}; }

json error_answer(int code, std::string message) {
  return json{{"error", {{"code", code}, {"message", std::move(message)}}}};
}

json invalid_params(const std::string& why) { return error_answer(-32602, "invalid params: " + why); }

json with_own_locations(const json& message, const std::vector<Location>& own) {
  if (!message.contains("error")) {
    json answer = message;
    answer["result"] = merge_locations(message.value("result", json()), own);
    return answer;
  }
  // An error with no own places goes out unchanged; otherwise a new response with the same id
  // replaces the error with the server's places alone, merged into a null result.
  if (own.empty()) return message;
  return response(message.value("id", json()), merge_locations(nullptr, own));
}

}  // namespace vantrel::ls
