#pragma once

#include <cstddef>
#include <cstdint>

// Asks the system to back a large block with huge pages, where it does so on request. Most of the
// time that it takes to open a long file goes into the page faults of its index.
#ifdef __linux__
#include <sys/mman.h>

inline void PreferHugePages(void* block, size_t size) {
  // From this size on the C heap maps a block on its own, so that the advice ends with the block.
  constexpr size_t kOwnMapping = size_t{32} << 20;
  constexpr size_t kHugePage = size_t{2} << 20;
  if (block == nullptr || size < kOwnMapping) return;
  const size_t lead = -reinterpret_cast<uintptr_t>(block) % kHugePage;
  madvise(static_cast<char*>(block) + lead, (size - lead) / kHugePage * kHugePage, MADV_HUGEPAGE);
}
#else
inline void PreferHugePages(void* /*block*/, size_t /*size*/) {}
#endif
