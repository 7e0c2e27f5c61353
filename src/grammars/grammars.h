// The tree-sitter languages vantrel parses: Rust sources of the server, and
// TypeScript/TSX sources of the app. The returned pointers are static and
// never freed.
#pragma once

#include <tree_sitter/api.h>

#include <string_view>

namespace vantrel::grammars {

const TSLanguage* rust();
const TSLanguage* typescript();
const TSLanguage* tsx();

/// Parses `text` with `parser`, whose language is set, and returns the tree
/// (the caller frees it), or null when the text is over 4 GiB or when parsing
/// takes far longer than any real file of that size needs (seconds, plus a
/// few microseconds per byte). tree-sitter's error recovery can grow much
/// faster than its input on some broken texts; a file that stalls it must not
/// freeze a rebuild or the editor, so such a parse is given up and the caller
/// reports the file. The parser is reset after a parse that was given up,
/// ready for the next text.
TSTree* parse_bounded(TSParser* parser, std::string_view text);

}  // namespace vantrel::grammars
