// The JSON syntax under contract.json reading: text in, a flat tree of values
// out. contract.json files reach megabytes, and reading one sits on the path of
// `vantrel diff`, so the tree is one array of small nodes whose strings point
// into one unescaped copy of the text; no node owns anything.
//
// It accepts exactly standard JSON (RFC 8259): UTF-8 checked inside strings,
// \u escapes with surrogate pairs, numbers that fit a double, an optional
// leading byte-order mark. Nesting is limited so that no reader of the tree
// can run out of stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vantrel::model {

/// Deeper documents are rejected; contract.json needs a few dozen levels.
inline constexpr uint32_t kMaxJsonDepth = 256;

enum class JsonKind : uint8_t { Null, False, True, Unsigned, OtherNumber, String, Array, Object };

/// One value of the tree. A container's children follow it in the array: an
/// array's elements one after the other, an object's members as a key (a
/// String node) followed by its value. `span` counts the nodes of a value's
/// subtree, so the next sibling is `this + span`.
struct JsonValue {
  JsonKind kind = JsonKind::Null;
  /// The byte length of a String; the element or member count of a container
  /// (duplicate keys counted each time).
  uint32_t size = 0;
  uint32_t span = 1;
  union {
    const char* chars = nullptr;  // String
    uint64_t number;    // Unsigned
  };

  std::string_view string() const { return {chars, size}; }
  const JsonValue* first_child() const { return this + 1; }
  const JsonValue* next() const { return this + span; }
};

/// A parsed document; the values stay valid while it lives, moves included.
class JsonDocument {
 public:
  const JsonValue& root() const { return values_.front(); }

 private:
  friend class JsonParser;
  std::unique_ptr<char[]> chars_;  // a copy of the text, or
  std::unique_ptr<std::string> buffer_;  // the text itself, handed over
  std::vector<JsonValue> values_;
};

/// Parses `text`; the error says "not valid JSON" or that it nests too deep.
base::Result<JsonDocument, std::string> parse_json(std::string_view text);

/// The same, unescaping strings in `text` itself instead of a copy (an escape
/// is never shorter than what it stands for, so the writing never overtakes
/// the reading). The document keeps the buffer.
base::Result<JsonDocument, std::string> parse_json_buffer(std::string text);

}  // namespace vantrel::model
