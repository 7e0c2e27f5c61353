// Running two independent tasks, in turn or at once. The engine's stages
// never start threads; they hand work they can split to a function of the
// `RunBoth` shape, and the caller decides whether a second core is worth it.
#pragma once

#include <functional>

namespace vantrel::base {

/// Runs two tasks that share only what they read and returns when both are
/// done, in whatever order or overlap it likes.
using RunBoth = std::function<void(const std::function<void()>& first, const std::function<void()>& second)>;

/// Runs `first`, then `second`.
void run_in_turn(const std::function<void()>& first, const std::function<void()>& second);

/// Runs `second` on a new thread and `first` on this one, and returns once
/// both are done. An exception from either is rethrown here (the first's
/// ahead of the second's) after both have finished.
void run_on_two_threads(const std::function<void()>& first, const std::function<void()>& second);

}  // namespace vantrel::base
