// Shared<T>: one immutable record held by every contract that holds it
// unchanged. A long-lived session lowers most declarations of a rebuild by
// taking over the previous round's record; as a deep copy that cost more than
// anything else the rebuild did with it, and comparing two contracts record
// by record cost again what copying did. A Shared copies by reference and
// compares by identity before it compares by value.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace vantrel::model {

/// Holds one T, shared by its copies and never changed through them: `edit`
/// gives a record of this holder's own first when others share it. Reads
/// go through `*`, `->` or the conversion to `const T&`. Comparing compares
/// the Ts. A moved-from Shared is empty and may only be assigned to or
/// destroyed.
template <class T>
class Shared {
 public:
  Shared() : ptr_(std::make_shared<T>()) {}
  // Implicit: wherever a record is expected, a value of it will do.
  Shared(T value) : ptr_(std::make_shared<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)

  const T& operator*() const { return *ptr_; }
  const T* operator->() const { return ptr_.get(); }
  operator const T&() const { return *ptr_; }  // NOLINT(google-explicit-constructor)

  /// The record, to change: copied first when another holder shares it,
  /// so no other holder ever sees the change. A record no other holder
  /// shares cannot be copied from elsewhere meanwhile. The count is read
  /// without ordering; the fence orders this holder's writes after the reads
  /// of a holder that another thread has just let go.
  T& edit() {
    if (ptr_.use_count() != 1) {
      ptr_ = std::make_shared<T>(std::as_const(*ptr_));
    } else {
      std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *ptr_;
  }

  /// Whether both hold the very same record.
  bool same(const Shared& other) const { return ptr_ == other.ptr_; }

  friend bool operator==(const Shared& a, const Shared& b) { return a.ptr_ == b.ptr_ || *a.ptr_ == *b.ptr_; }
  friend bool operator==(const Shared& a, const T& b) { return *a.ptr_ == b; }

 private:
  std::shared_ptr<T> ptr_;
};

}  // namespace vantrel::model
