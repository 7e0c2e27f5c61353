// The drivers keep what they build in the engine session (see
// engine/session/session.h); the command line calls it by its old name.
#pragma once

#include "engine/session/session.h"

namespace vantrel::cli {

using RunMemory = engine::Session;

}  // namespace vantrel::cli
