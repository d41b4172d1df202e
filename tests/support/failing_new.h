#pragma once

#include <cstddef>
#include <cstdlib>

#include "spl/allocation.h"

namespace test {

// While it lives, watches the global operator new and lets one chosen allocation fail.
class FailingNew {
 public:
  static constexpr size_t kNever = 0;

  // Allocations are counted from 1.
  explicit FailingNew(size_t failingAllocation = kNever) : failing(failingAllocation) {
    current = this;
    g_operatorNewFunction = [](size_t size) -> void* {
      current->bytesAsked += size;
      return ++current->allocations == current->failing ? nullptr : std::malloc(size);
    };
  }
  FailingNew(const FailingNew&) = delete;
  FailingNew& operator=(const FailingNew&) = delete;
  ~FailingNew() { g_operatorNewFunction = std::malloc; }

  bool HasFailed() const { return failing != kNever && allocations >= failing; }

  size_t allocations = 0;
  size_t bytesAsked = 0;

 private:
  static inline FailingNew* current = nullptr;
  size_t failing;
};

}  // namespace test
