#include "cli/local_packages.h"

#include <system_error>

namespace vantrel::cli {

namespace fs = std::filesystem;

std::vector<std::string> local_package_entries(const std::string& version) {
  return {
      "vantrel-" + version,
      "vantrel-effect-runtime-" + version + ".tgz",
      "vantrel-macros-" + version,
      "vantrel-typescript-plugin-" + version + ".tgz",
  };
}

fs::path local_packages_dir(const fs::path& executable) {
  return executable.parent_path().parent_path() / "share" / "vantrel" / "local-packages";
}

base::Result<std::optional<fs::path>, std::string> find_local_packages(const fs::path& executable,
                                                                      const std::string& version) {
  const fs::path dir = local_packages_dir(executable);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::optional<fs::path>();
  for (const std::string& entry : local_package_entries(version)) {
    const bool is_tarball = entry.ends_with(".tgz");
    // A crate directory counts when it has its manifest.
    const fs::path required = is_tarball ? dir / entry : dir / entry / "Cargo.toml";
    if (!fs::is_regular_file(required, ec)) {
      return base::err("this installation of vantrel is incomplete: " + required.string() +
                       " is missing; reinstall vantrel " + version);
    }
  }
  return std::optional<fs::path>(dir);
}

std::optional<fs::path> current_executable() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

}  // namespace vantrel::cli
