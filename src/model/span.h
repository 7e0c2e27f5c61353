// Span: a byte range of a source file, named by its display path (relative to
// the workspace root, "/"-separated). Carried by diagnostics, contract
// declarations and everything the language server navigates.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel::model {

/// A file's display path, shared: a contract holds several spans per field
/// and only a few hundred files, and a path is longer than a string keeps in
/// place, so one copy per span was an allocation each, made again whenever a
/// record was copied. Copies share the text; the text never changes.
class DisplayPath {
 public:
  DisplayPath() = default;
  DisplayPath(std::string path) : text_(new Text(std::move(path))) {}
  DisplayPath(const char* path) : DisplayPath(std::string(path)) {}
  DisplayPath(const DisplayPath& other) noexcept : text_(other.text_) {
    if (text_) text_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  DisplayPath(DisplayPath&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  DisplayPath& operator=(DisplayPath other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }
  ~DisplayPath() {
    if (text_ && text_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete text_;
  }

  const std::string& str() const { return text_ ? text_->text : empty_text(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return str().empty(); }
  size_t size() const { return str().size(); }

  friend bool operator==(const DisplayPath& a, const DisplayPath& b) {
    return a.text_ == b.text_ || a.str() == b.str();
  }
  friend std::strong_ordering operator<=>(const DisplayPath& a, const DisplayPath& b) { return a.str() <=> b.str(); }
  friend bool operator==(const DisplayPath& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const DisplayPath& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const DisplayPath& a, const char* b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const DisplayPath& path) { return out << path.str(); }

 private:
  /// The text and its count of holders, in one allocation behind one
  /// pointer: a `std::shared_ptr` takes two, which made every span, of which
  /// a contract holds three per field, a third larger.
  struct Text {
    explicit Text(std::string value) : text(std::move(value)) {}
    std::atomic<size_t> refs{1};
    const std::string text;
  };
  static const std::string& empty_text() {
    static const std::string kEmpty;
    return kEmpty;
  }
  Text* text_ = nullptr;
};

struct Span {
  DisplayPath file;
  uint32_t start = 0;  ///< offset of the first byte
  uint32_t end = 0;    ///< offset just past the last byte

  bool operator==(const Span&) const = default;
};
static_assert(sizeof(Span) == 16);

}  // namespace vantrel::model
