#include "spl/allocation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

void* (*g_operatorNewFunction)(std::size_t size) = std::malloc;
void (*g_operatorDeleteFunction)(void* block) = std::free;

namespace {

using std::align_val_t;
using std::nothrow_t;
using std::size_t;

// An empty object still needs an address of its own, and malloc(0) may give none.
void* Allocate(size_t size) noexcept { return g_operatorNewFunction(size != 0 ? size : 1); }

void Release(void* block) noexcept {
  if (block != nullptr) g_operatorDeleteFunction(block);
}

// An over-aligned object lies inside a larger block, right behind that block's address.
void* AllocateAligned(size_t size, align_val_t alignment) noexcept {
  const auto boundary = static_cast<size_t>(alignment);
  const size_t slack = boundary + sizeof(void*);
  auto* block = static_cast<char*>(size <= SIZE_MAX - slack ? Allocate(size + slack) : nullptr);
  if (block == nullptr) return nullptr;
  char* object = block + slack - reinterpret_cast<std::uintptr_t>(block + slack) % boundary;
  std::memcpy(object - sizeof block, &block, sizeof block);
  return object;
}

void ReleaseAligned(void* object) noexcept {
  if (object == nullptr) return;
  void* block = nullptr;
  std::memcpy(&block, static_cast<char*>(object) - sizeof block, sizeof block);
  Release(block);
}

void* OrRaise(void* block) {
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

// clang-format off
void* operator new(size_t n) { return OrRaise(Allocate(n)); }
void* operator new[](size_t n) { return OrRaise(Allocate(n)); }
void* operator new(size_t n, const nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](size_t n, const nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const nothrow_t&) noexcept { Release(p); }

void* operator new(size_t n, align_val_t a) { return OrRaise(AllocateAligned(n, a)); }
void* operator new[](size_t n, align_val_t a) { return OrRaise(AllocateAligned(n, a)); }
void* operator new(size_t n, align_val_t a, const nothrow_t&) noexcept { return AllocateAligned(n, a); }
void* operator new[](size_t n, align_val_t a, const nothrow_t&) noexcept { return AllocateAligned(n, a); }
void operator delete(void* p, align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void* p, size_t, align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, size_t, align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void* p, align_val_t, const nothrow_t&) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, align_val_t, const nothrow_t&) noexcept { ReleaseAligned(p); }
// clang-format on
