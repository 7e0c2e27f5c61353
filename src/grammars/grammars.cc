// The languages, and the one parse entry point every caller goes through.
#include "grammars/grammars.h"

#include <chrono>
#include <cstdint>

extern "C" {
const TSLanguage* tree_sitter_rust(void);
const TSLanguage* tree_sitter_typescript(void);
const TSLanguage* tree_sitter_tsx(void);
}

namespace vantrel::grammars {

const TSLanguage* rust() { return tree_sitter_rust(); }
const TSLanguage* typescript() { return tree_sitter_typescript(); }
const TSLanguage* tsx() { return tree_sitter_tsx(); }

namespace {

// tree-sitter's error recovery is quadratic on some broken texts: 140 kB of
// `A => |` match arms take a minute, though the parser's own step count stays
// linear (each step grows with the stack of recovery versions), so only a
// clock can bound it. Real files parse at several megabytes a second; the
// allowance is generous enough for a slow machine and a sanitizer build.
constexpr auto kParseAllowance = std::chrono::seconds(5);
constexpr auto kParseAllowancePerByte = std::chrono::microseconds(5);

struct Deadline {
  std::chrono::steady_clock::time_point at;
};

// tree-sitter calls this once every hundred parser steps.
bool past_deadline(TSParseState* state) {
  return std::chrono::steady_clock::now() > static_cast<Deadline*>(state->payload)->at;
}

struct StringInput {
  std::string_view text;
};

const char* read_string(void* payload, uint32_t byte, TSPoint, uint32_t* bytes_read) {
  std::string_view text = static_cast<StringInput*>(payload)->text;
  if (byte >= text.size()) {
    *bytes_read = 0;
    return "";
  }
  *bytes_read = static_cast<uint32_t>(text.size() - byte);
  return text.data() + byte;
}

}  // namespace

TSTree* parse_bounded(TSParser* parser, std::string_view text) {
  if (text.size() > UINT32_MAX) return nullptr;
  Deadline deadline{std::chrono::steady_clock::now() + kParseAllowance +
                    kParseAllowancePerByte * static_cast<int64_t>(text.size())};
  StringInput input{text};
  TSParseOptions options{&deadline, past_deadline};
  TSTree* tree =
      ts_parser_parse_with_options(parser, nullptr, TSInput{&input, read_string, TSInputEncodingUTF8, nullptr}, options);
  if (!tree) ts_parser_reset(parser);
  return tree;
}

}  // namespace vantrel::grammars
