// What a long-lived process asks of the allocator.
#pragma once

namespace vantrel::base {

/// Gives the pages of memory freed so far back to the system, when the
/// binary is linked with jemalloc. On its own, jemalloc returns them only
/// while the process allocates, so a language server that went quiet after
/// a burst of rebuilds went on holding what the last rebuilds had freed: at
/// 500 files, 83 MB where its analysis holds 58 MB. Pages given back cost a
/// fault each when they are used again, so this is for a process that has
/// gone idle. Without jemalloc (the sanitizer builds, the test binaries) it
/// does nothing.
void return_freed_memory();

}  // namespace vantrel::base
