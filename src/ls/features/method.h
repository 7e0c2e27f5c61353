// The method table: one entry per LSP method the server answers itself or
// adds its part to. An entry says how the method is announced, what the
// server answers without rust-analyzer, and what it adds to rust-analyzer's
// answer; the proxy routes by the table and names no method of its own.
// Adding a feature is its file (the typed answer and its entry), one line in
// method.cc and a transcript test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ls/plugin.h"
#include "ls/protocol.h"
#include "ls/state.h"

namespace vantrel::ls {

/// What an entry works with: the analysis, and the plugin hub (null when
/// none runs).
struct MethodContext {
  State& state;
  PluginHub* hub;
};

struct Method {
  std::string_view name;
  /// The ServerCapabilities key that announces it and its value; no key for
  /// a method announced with another (prepareRename with rename).
  std::string_view capability;
  json (*capability_value)() = nullptr;
  /// The answer without rust-analyzer, from the request's params:
  /// {"result": ...} or {"error": {...}}.
  json (*degraded)(MethodContext& context, const json& params) = nullptr;
  /// rust-analyzer's answer `message` with the server's part added; none:
  /// rust-analyzer's answer goes to the editor as it is.
  json (*extend)(MethodContext& context, const json& params, const json& message) = nullptr;
  /// Whether `extend` also gets rust-analyzer's error answers (it knows no
  /// TypeScript file, where the server may know the item); otherwise an
  /// error goes to the editor as it is.
  bool extends_errors = false;
};

/// Every entry, in the order registered.
const std::vector<const Method*>& methods();
/// The entry for `name`; null for a method left to rust-analyzer.
const Method* find_method(std::string_view name);
/// `capabilities` with the capability of every entry it lacks added; with
/// `standing_alone`, only of the entries whose answer stands without
/// rust-analyzer's (`extends_errors`): a method rust-analyzer does not
/// announce gets its error answer, which only those entries replace.
json with_method_capabilities(json capabilities, bool standing_alone = false);

/// The answers entries give.
json result_answer(json result);
json error_answer(int code, std::string message);
/// -32602, "invalid params: " and why.
json invalid_params(const std::string& why);
/// rust-analyzer's definition or references answer with the server's own
/// places added; for its error answer, the server's places instead when it
/// has any.
json with_own_locations(const json& message, const std::vector<Location>& own);

}  // namespace vantrel::ls
