// toml++'s implementation, compiled once here. The library is otherwise used
// through its headers with TOML_HEADER_ONLY=0, so every other file includes
// only declarations and the binary does not need Debian's shared
// libtomlplusplus at run time.
//
// The parser is built without its internal assertions in every build type,
// as Debian's shared library was: some damaged documents reach an assertion
// in toml++'s key parser (a debug build would abort), where the release
// parser goes on to report an ordinary parse error.
#ifndef NDEBUG
#define NDEBUG
#endif
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
