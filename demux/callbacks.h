#pragma once

#include <cstddef>

// The host's functions. Each takes `context` first. The engine only allocates; it prints nothing.
struct MP4DemuxCallbacks {
  using Printer = void (*)(void* context, const char* format, ...);
  using Allocator = void* (*)(void* context, size_t size);
  using Releaser = void (*)(void* context, void* block);

  void* context = nullptr;
  Printer err_printf_ex = nullptr;
  Printer wrn_printf_ex = nullptr;
  Printer inf_printf_ex = nullptr;
  Allocator malloc_ex = nullptr;
  Releaser free_ex = nullptr;
};

// Replaces each missing function, on its own, by one of the three below.
void FillDefaultCallbacks(MP4DemuxCallbacks* callbacks);

void NullPrintf(void* context, const char* format, ...);
void* DefaultMalloc(void* context, size_t size);
void DefaultFree(void* context, void* block);
