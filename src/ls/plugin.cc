#include "ls/plugin.h"

namespace vantrel::ls {

// Not built yet: without a hub the server runs without plugin features.
std::unique_ptr<PluginHub> PluginHub::start(const std::filesystem::path&, base::Sender<Event>) { return nullptr; }

}  // namespace vantrel::ls
