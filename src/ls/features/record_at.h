// A contract record (or one of its members) by the index a symbol target
// carries. Targets come from an earlier snapshot's lists, so an index may lie
// past the end of the list it is read against: that gives null, never a read
// out of bounds.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ir.h"

namespace vantrel::ls {

template <class T>
const T* at(const std::vector<T>& list, uint32_t index) {
  return index < list.size() ? &list[index] : nullptr;
}

/// The same for the contract's shared declarations: the record itself.
template <class T>
const T* at(const std::vector<model::Shared<T>>& list, uint32_t index) {
  return index < list.size() ? &*list[index] : nullptr;
}

}  // namespace vantrel::ls
