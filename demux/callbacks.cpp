#include "demux/callbacks.h"

#include <cstdlib>

#include "demux/huge_pages.h"

void FillDefaultCallbacks(MP4DemuxCallbacks* callbacks) {
  if (callbacks->err_printf_ex == nullptr) callbacks->err_printf_ex = NullPrintf;
  if (callbacks->wrn_printf_ex == nullptr) callbacks->wrn_printf_ex = NullPrintf;
  if (callbacks->inf_printf_ex == nullptr) callbacks->inf_printf_ex = NullPrintf;
  if (callbacks->malloc_ex == nullptr) callbacks->malloc_ex = DefaultMalloc;
  if (callbacks->free_ex == nullptr) callbacks->free_ex = DefaultFree;
}

void NullPrintf(void* /*context*/, const char* /*format*/, ...) {}

void* DefaultMalloc(void* /*context*/, size_t size) {
  void* const block = std::malloc(size);
  // Only blocks from this allocator get the request for huge pages; a host's own `malloc_ex`
  // bypasses it.
  PreferHugePages(block, size);
  return block;
}

void DefaultFree(void* /*context*/, void* block) { std::free(block); }
