// A recursive-descent JSON parser that writes the flat tree of
// contract_json_parse.h. Strings are unescaped in place in a copy of the text
// (an escape is never shorter than what it stands for), so a string without
// escapes costs one scan and no allocation.
#include "model/contract_json_parse.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/utf8.h"

namespace vantrel::model {

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  /// Parses a copy of the text.
  base::Result<JsonDocument, std::string> parse() {
    if (text_.size() >= std::numeric_limits<uint32_t>::max()) return base::err(std::string("not valid JSON"));
    doc_.chars_ = std::make_unique_for_overwrite<char[]>(text_.size() + 1);
    buf_ = doc_.chars_.get();
    if (!text_.empty()) std::memcpy(buf_, text_.data(), text_.size());
    return run();
  }

  /// Parses `buffer` in place; the document keeps it.
  static base::Result<JsonDocument, std::string> parse_in_place(std::string buffer) {
    if (buffer.size() >= std::numeric_limits<uint32_t>::max()) return base::err(std::string("not valid JSON"));
    // On the heap, so that moving the document leaves the strings in place
    // (a short std::string keeps its characters inside itself).
    auto owned = std::make_unique<std::string>(std::move(buffer));
    JsonParser parser(*owned);
    parser.buf_ = owned->data();
    parser.doc_.buffer_ = std::move(owned);
    return parser.run();
  }

 private:
  base::Result<JsonDocument, std::string> run() {
    // Most values of a contract.json take a dozen bytes or more of text.
    doc_.values_.reserve(text_.size() / 12 + 1);
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    bool ok = value(0);
    skip_space();
    if (too_deep_) return base::err("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    if (!ok || pos_ != text_.size()) return base::err(std::string("not valid JSON"));
    return std::move(doc_);
  }

  std::string_view text_;
  size_t pos_ = 0;
  char* buf_ = nullptr;
  JsonDocument doc_;
  bool too_deep_ = false;

  /// Eight bytes of the text from `at`, which must be at least eight bytes
  /// before the end.
  uint64_t word_at(size_t at) const {
    uint64_t word;
    std::memcpy(&word, text_.data() + at, sizeof word);
    return word;
  }

  static constexpr uint64_t kOnes = 0x0101010101010101ULL;
  static constexpr uint64_t kHighs = 0x8080808080808080ULL;

  /// Whether any byte of `word` is zero.
  static bool has_zero_byte(uint64_t word) { return ((word - kOnes) & ~word & kHighs) != 0; }

  /// Whether any byte of `word` ends a plain string run: a quote, a
  /// backslash, a control character or a byte of a multi-byte character.
  static bool has_string_stop(uint64_t word) {
    bool control_or_high = ((word - kOnes * 0x20) | word) & kHighs;
    return control_or_high || has_zero_byte(word ^ (kOnes * '"')) || has_zero_byte(word ^ (kOnes * '\\'));
  }

  void skip_space() {
    while (pos_ < text_.size()) {
      // Indentation comes in runs of spaces: eight at a time.
      if (text_.size() - pos_ >= 8 && word_at(pos_) == kOnes * ' ') {
        pos_ += 8;
        continue;
      }
      char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }

  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  size_t push(JsonKind kind) {
    doc_.values_.push_back(JsonValue{});
    doc_.values_.back().kind = kind;
    return doc_.values_.size() - 1;
  }

  void close_node(size_t index, uint32_t count) {
    JsonValue& v = doc_.values_[index];
    v.size = count;
    v.span = static_cast<uint32_t>(doc_.values_.size() - index);
  }

  bool value(uint32_t depth) {
    skip_space();
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string();
      case 't': return literal("true", JsonKind::True);
      case 'f': return literal("false", JsonKind::False);
      case 'n': return literal("null", JsonKind::Null);
      default: return number();
    }
  }

  bool object(uint32_t depth) {
    return container(depth, JsonKind::Object, '}', [&] {
      skip_space();
      if (!at('"') || !string()) return false;
      skip_space();
      if (!at(':')) return false;
      ++pos_;
      return value(depth);
    });
  }

  bool array(uint32_t depth) {
    return container(depth, JsonKind::Array, ']', [&] { return value(depth); });
  }

  /// An object or array at `pos_` (its opening bracket): `member` reads one
  /// member after another, separated by commas, up to `close`.
  template <class Member>
  bool container(uint32_t depth, JsonKind kind, char close, Member member) {
    if (depth > kMaxJsonDepth) {
      too_deep_ = true;
      return false;
    }
    size_t index = push(kind);
    ++pos_;
    skip_space();
    uint32_t count = 0;
    if (at(close)) {
      ++pos_;
    } else {
      for (;;) {
        if (!member()) return false;
        ++count;
        skip_space();
        if (at(',')) {
          ++pos_;
          continue;
        }
        if (!at(close)) return false;
        ++pos_;
        break;
      }
    }
    close_node(index, count);
    return true;
  }

  bool literal(std::string_view word, JsonKind kind) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    push(kind);
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool digits() {
    if (pos_ >= text_.size() || !digit(text_[pos_])) return false;
    while (pos_ < text_.size() && digit(text_[pos_])) ++pos_;
    return true;
  }

  /// A number is Unsigned when it is a plain non-negative integer that fits
  /// 64 bits; any other number is kept only as a kind, and must fit a double.
  bool number() {
    size_t start = pos_;
    bool negative = at('-');
    if (negative) ++pos_;
    if (at('0')) {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    bool integer = true;
    if (at('.')) {
      ++pos_;
      if (!digits()) return false;
      integer = false;
    }
    if (at('e') || at('E')) {
      ++pos_;
      if (at('+') || at('-')) ++pos_;
      if (!digits()) return false;
      integer = false;
    }
    std::string_view token = text_.substr(start, pos_ - start);
    if (integer && !negative) {
      uint64_t n = 0;
      bool fits = true;
      for (char c : token) {
        uint64_t d = static_cast<uint64_t>(c - '0');
        if (n > (std::numeric_limits<uint64_t>::max() - d) / 10) {
          fits = false;
          break;
        }
        n = n * 10 + d;
      }
      if (fits) {
        doc_.values_[push(JsonKind::Unsigned)].number = n;
        return true;
      }
    }
    // The token is plain ASCII digits, sign, '.' and exponent, which strtod
    // reads the same in the "C" locale the tool runs in.
    std::string copy(token);
    if (!std::isfinite(std::strtod(copy.c_str(), nullptr))) return false;
    push(JsonKind::OtherNumber);
    return true;
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  /// The four hex digits after "\u" at pos_, or -1.
  int32_t hex4() {
    if (text_.size() - pos_ < 4) return -1;
    int32_t out = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hex_value(text_[pos_ + i]);
      if (h < 0) return -1;
      out = out * 16 + h;
    }
    pos_ += 4;
    return out;
  }

  void put_utf8(size_t& w, char32_t cp) {
    if (cp < 0x80) {
      buf_[w++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
      buf_[w++] = static_cast<char>(0xC0 | (cp >> 6));
      buf_[w++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      buf_[w++] = static_cast<char>(0xE0 | (cp >> 12));
      buf_[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      buf_[w++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      buf_[w++] = static_cast<char>(0xF0 | (cp >> 18));
      buf_[w++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      buf_[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      buf_[w++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  /// The escape after a backslash at pos_, written at w.
  bool escape(size_t& w) {
    ++pos_;
    if (pos_ >= text_.size()) return false;
    char c = text_[pos_++];
    switch (c) {
      case '"': buf_[w++] = '"'; return true;
      case '\\': buf_[w++] = '\\'; return true;
      case '/': buf_[w++] = '/'; return true;
      case 'b': buf_[w++] = '\b'; return true;
      case 'f': buf_[w++] = '\f'; return true;
      case 'n': buf_[w++] = '\n'; return true;
      case 'r': buf_[w++] = '\r'; return true;
      case 't': buf_[w++] = '\t'; return true;
      case 'u': break;
      default: return false;
    }
    int32_t unit = hex4();
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    char32_t cp = static_cast<char32_t>(unit);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate counts only with the low one right after it.
      if (text_.substr(pos_, 2) != "\\u") return false;
      pos_ += 2;
      int32_t low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    }
    put_utf8(w, cp);
    return true;
  }

  /// The string at pos_ (its opening quote), pushed as a String node.
  bool string() {
    ++pos_;
    size_t start = pos_;
    // Most strings are plain ASCII without escapes; the copy already holds
    // them, so they need a scan and nothing else, eight bytes at a time
    // until a word holds a byte that may end the run.
    while (text_.size() - pos_ >= 8 && !has_string_stop(word_at(pos_))) pos_ += 8;
    while (pos_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++pos_;
    }
    size_t w = pos_;
    for (;;) {
      if (pos_ >= text_.size()) return false;
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!escape(w)) return false;
      } else if (c < 0x80) {
        buf_[w++] = static_cast<char>(c);
        ++pos_;
      } else {
        base::DecodedChar d = base::decode_utf8(text_, pos_);
        if (!d.valid) return false;
        std::memmove(buf_ + w, text_.data() + pos_, d.length);
        w += d.length;
        pos_ += d.length;
      }
    }
    ++pos_;
    JsonValue& v = doc_.values_[push(JsonKind::String)];
    v.chars = buf_ + start;
    v.size = static_cast<uint32_t>(w - start);
    return true;
  }
};

base::Result<JsonDocument, std::string> parse_json(std::string_view text) { return JsonParser(text).parse(); }

base::Result<JsonDocument, std::string> parse_json_buffer(std::string text) {
  return JsonParser::parse_in_place(std::move(text));
}

}  // namespace vantrel::model
