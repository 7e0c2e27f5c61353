// toml++'s implementation, compiled once here. The library is otherwise used
// through its headers with TOML_HEADER_ONLY=0, so every other file includes
// only declarations and the binary does not need Debian's shared
// libtomlplusplus at run time.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
