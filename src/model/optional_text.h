// OptionalText: an optional string in one pointer, for the texts that most
// records leave out. A contract holds one field record per field of every API
// type, each with room for its docs and its read name; as
// `std::optional<std::string>` they took 40 bytes each and were nearly always
// empty. Present, the text lives on the heap, as a long string would anyway.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel::model {

class OptionalText {
 public:
  using value_type = std::string;

  OptionalText() = default;
  OptionalText(std::nullopt_t) {}
  OptionalText(std::string text) : text_(std::make_unique<std::string>(std::move(text))) {}
  OptionalText(const char* text) : OptionalText(std::string(text)) {}
  OptionalText(std::optional<std::string> text) {
    if (text) text_ = std::make_unique<std::string>(std::move(*text));
  }
  OptionalText(const OptionalText& other) : text_(other ? std::make_unique<std::string>(*other) : nullptr) {}
  OptionalText(OptionalText&&) noexcept = default;
  OptionalText& operator=(const OptionalText& other) {
    if (this != &other) text_ = other ? std::make_unique<std::string>(*other) : nullptr;
    return *this;
  }
  OptionalText& operator=(OptionalText&&) noexcept = default;

  explicit operator bool() const { return text_ != nullptr; }
  bool has_value() const { return text_ != nullptr; }
  const std::string& operator*() const { return *text_; }
  std::string& operator*() { return *text_; }
  const std::string* operator->() const { return text_.get(); }
  std::string* operator->() { return text_.get(); }
  std::string value_or(std::string_view fallback) const { return text_ ? *text_ : std::string(fallback); }
  void reset() { text_.reset(); }
  std::string& emplace(std::string text) {
    text_ = std::make_unique<std::string>(std::move(text));
    return *text_;
  }

  operator std::optional<std::string>() const {
    return text_ ? std::optional<std::string>(*text_) : std::nullopt;
  }

  friend bool operator==(const OptionalText& a, const OptionalText& b) {
    return a.text_ && b.text_ ? *a.text_ == *b.text_ : a.text_ == b.text_;
  }
  friend bool operator==(const OptionalText& a, const std::optional<std::string>& b) {
    return a.text_ && b ? *a.text_ == *b : a.has_value() == b.has_value();
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a; }
  friend bool operator==(const OptionalText& a, std::string_view b) { return a && *a == b; }
  friend bool operator==(const OptionalText& a, const std::string& b) { return a && *a == b; }
  friend bool operator==(const OptionalText& a, const char* b) { return a && *a == b; }

 private:
  std::unique_ptr<std::string> text_;
};

}  // namespace vantrel::model
