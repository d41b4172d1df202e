#pragma once

#include <cstddef>
#include <cstdint>

// Most of the time that it takes to open a long file goes into the page faults of its index, one
// for each page that is first written. Where the system does so on request, it can back a large
// block with huge pages, or back it at once with small ones.
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>

// Advice for the pages of `page` bytes that lie wholly within the block.
inline void AdviseWholePages(void* block, size_t size, size_t page, int advice) {
  const size_t lead = -reinterpret_cast<uintptr_t>(block) % page;
  if (lead < size) madvise(static_cast<char*>(block) + lead, (size - lead) / page * page, advice);
}

// For a block of the C heap. From this size on the heap maps a block on its own, so that the
// advice ends with the block.
inline void PreferHugePages(void* block, size_t size) {
  constexpr size_t kOwnMapping = size_t{32} << 20;
  constexpr size_t kHugePage = size_t{2} << 20;
  if (block == nullptr || size < kOwnMapping) return;
  AdviseWholePages(block, size, kHugePage, MADV_HUGEPAGE);
}

// For a block of the host's, which is about to be written from end to end: its pages are faulted
// in by one call. Pages that are there already stay as they are, and so do the bytes.
inline void PrefaultForWriting(void* block, size_t size) {
#ifdef MADV_POPULATE_WRITE
  constexpr size_t kLarge = size_t{1} << 20;
  const long page = sysconf(_SC_PAGESIZE);
  if (block == nullptr || size < kLarge || page <= 0) return;
  AdviseWholePages(block, size, static_cast<size_t>(page), MADV_POPULATE_WRITE);
#endif
}
#else
inline void PreferHugePages(void* /*block*/, size_t /*size*/) {}
inline void PrefaultForWriting(void* /*block*/, size_t /*size*/) {}
#endif
