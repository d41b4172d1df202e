#pragma once

#include <cstddef>
#include <cstdint>

// Most of the time that it takes to open a long file goes into the page faults of its index, one
// for each page that is first written. Where the system does so on request, it can back a large
// block with huge pages, or back it at once with small ones.
#ifdef __linux__
#include <sys/mman.h>

// For a block of the C heap. From this size on the heap maps a block on its own, so that the
// advice ends with the block.
inline void PreferHugePages(void* block, size_t size) {
  constexpr size_t kOwnMapping = size_t{32} << 20;
  constexpr size_t kHugePage = size_t{2} << 20;
  if (block == nullptr || size < kOwnMapping) return;
  const size_t lead = -reinterpret_cast<uintptr_t>(block) % kHugePage;
  madvise(static_cast<char*>(block) + lead, (size - lead) / kHugePage * kHugePage, MADV_HUGEPAGE);
}

// For a block of the host's, which is about to be written from end to end: its pages are faulted
// in by one call. Pages that are there already stay as they are, and so do the bytes.
inline void PrefaultForWriting(void* block, size_t size) {
#ifdef MADV_POPULATE_WRITE
  constexpr size_t kLarge = size_t{1} << 20;
  constexpr size_t kPage = 4096;
  if (block == nullptr || size < kLarge) return;
  const size_t lead = -reinterpret_cast<uintptr_t>(block) % kPage;
  madvise(static_cast<char*>(block) + lead, (size - lead) / kPage * kPage, MADV_POPULATE_WRITE);
#endif
}
#else
inline void PreferHugePages(void* /*block*/, size_t /*size*/) {}
inline void PrefaultForWriting(void* /*block*/, size_t /*size*/) {}
#endif
