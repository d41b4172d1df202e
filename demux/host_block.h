#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <utility>

#include "demux/callbacks.h"

// Owns objects that live in one block from the host's allocator. A block that the host refused is
// empty and tests false.
template <typename T>
class HostBlock {
 public:
  HostBlock() = default;

  // The objects are default-initialised: memory for plain data is not touched.
  HostBlock(const MP4DemuxCallbacks& host, size_t count) : objects(Allocate(host, count)) {
    std::uninitialized_default_construct_n(data(), size());
  }

  // A single object, whose constructor must not throw.
  template <typename... Arguments>
  static HostBlock Make(const MP4DemuxCallbacks& host, Arguments&&... arguments) {
    HostBlock block;
    block.objects = Allocate(host, 1);
    if (block) std::construct_at(block.data(), std::forward<Arguments>(arguments)...);
    return block;
  }

  explicit operator bool() const { return objects != nullptr; }
  T* data() const { return objects.get(); }
  size_t size() const { return objects ? objects.get_deleter().count : 0; }
  T* begin() const { return data(); }
  T* end() const { return data() + size(); }
  T& operator[](size_t i) const { return std::span<T>(data(), size())[i]; }
  T& operator*() const { return *objects; }
  T* operator->() const { return data(); }

 private:
  struct Release {
    MP4DemuxCallbacks::Releaser free_ex;
    void* context;
    size_t count;

    void operator()(T* first) const {
      std::destroy_n(first, count);
      free_ex(context, first);
    }
  };

  static std::unique_ptr<T, Release> Allocate(const MP4DemuxCallbacks& host, size_t count) {
    return {static_cast<T*>(host.malloc_ex(host.context, count * sizeof(T))),
            Release{host.free_ex, host.context, count}};
  }

  std::unique_ptr<T, Release> objects{nullptr, Release{}};
};
