// The plugin hub: the loopback channel between the language server and the
// TypeScript side (the TypeScript-server plugin and editor extensions).
// Through it the server pushes the snapshot of where generated TypeScript
// declares each contract item, asks the newest plugin for the TypeScript
// places that use a generated property, asks editor sessions to save files,
// and learns about renames done on the TypeScript side (as PluginEvents in
// the proxy's mailbox).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/channel.h"
#include "base/result.h"
#include "ls/event.h"

namespace vantrel::ls {

/// A place in a TypeScript file, in UTF-16 code units.
struct PluginLocation {
  std::string file;
  uint32_t start = 0;
  uint32_t length = 0;
  bool operator==(const PluginLocation&) const = default;
};

/// The longest line a hub client may send; a longer one ends its connection,
/// so a client cannot make the server's memory grow without bound.
inline constexpr size_t kMaxPluginLine = size_t{16} << 20;

/// What the hub grants a connection. Until its hello proves it knows the
/// token, a connection is a stranger's: it may cost the server only a few
/// kilobytes and a few seconds, and only so many may be open at once, so
/// that no local program can make the server's memory or threads grow.
struct HubLimits {
  /// Bytes read from a connection before its hello is verified (the hello
  /// line with its "\n" must fit).
  size_t hello_bytes = 4096;
  /// Time from the connection to a complete hello line.
  std::chrono::milliseconds hello_time{10'000};
  /// Open connections, with or without a hello; more are closed at once.
  size_t connections = 16;
};

/// Reads {"file", "start", "length"} (offsets unsigned 32-bit).
void from_json(const nlohmann::json& j, PluginLocation& location);

/// A query's "result" as locations in the plugin's order, or
/// "plugin returned invalid locations: {}" with the reader's message.
base::Result<std::vector<PluginLocation>, std::string> plugin_locations(const nlohmann::json& result);

class PluginHub {
 public:
  /// Listens on 127.0.0.1 and announces itself in root/target/vantrel/ls.json;
  /// "renameLanded" lines arrive through `events`. Null when any of that
  /// fails: the server then runs without plugin features.
  static std::unique_ptr<PluginHub> start(const std::filesystem::path& root, base::Sender<Event> events,
                                          HubLimits limits = {});

  virtual ~PluginHub() = default;

  /// Stores `snapshot` and sends it to every live plugin session.
  virtual void set_snapshot(const nlohmann::json& snapshot) = 0;
  /// Forgets the stored snapshot (it no longer describes the workspace); the
  /// next plugin to connect then asks for a new one with PluginConnected.
  virtual void clear_snapshot() {}
  /// Whether a live plugin session would receive a snapshot now.
  virtual bool has_plugin_session() { return true; }
  /// Asks every live editor session to save `files` (nothing when empty).
  virtual void request_saves(const std::vector<std::string>& files) = 0;
  /// Asks the newest live plugin session for the TypeScript places that refer
  /// to the property at `utf16_offset` in the generated file `file`.
  virtual base::Result<std::vector<PluginLocation>, std::string> query_rename_locations(const std::string& file,
                                                                                        uint32_t utf16_offset,
                                                                                        double timeout_seconds) = 0;
};

}  // namespace vantrel::ls
