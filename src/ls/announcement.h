// How the TypeScript side finds the language server: a random connection
// token and the announcement file root/target/vantrel/ls.json, which holds the
// port, the token and this process's id. The token is the only thing that
// keeps other local users' programs out of the hub, so it is drawn from the
// operating system's random source and the file is readable by its owner only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace vantrel::ls {

/// Exactly 32 lower-case hexadecimal digits: 16 bytes from the operating
/// system's random source. Nothing when that source fails.
std::optional<std::string> random_token();

/// The compact JSON of the announcement: {"pid","port","token","version"},
/// no trailing newline.
std::string announcement_text(int64_t pid, uint16_t port, const std::string& token);

/// Writes `text` to `path` with mode 0600 through a temporary file in the
/// same directory, renamed over the old file, so that a reader sees either
/// the old announcement or the whole new one. Creates missing directories.
base::Result<base::Unit, std::string> write_private_file(const std::filesystem::path& path, const std::string& text);

/// Deletes `path` when it still holds `text`: a later server that announced
/// itself in the same workspace keeps its file.
void remove_if_unchanged(const std::filesystem::path& path, const std::string& text);

}  // namespace vantrel::ls
