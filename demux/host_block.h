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
  HostBlock(const MP4DemuxCallbacks& host, size_t objectCount)
      : objects(static_cast<T*>(host.malloc_ex(host.context, objectCount * sizeof(T))),
                Release{host.free_ex, host.context, objectCount}) {
    std::uninitialized_default_construct_n(data(), size());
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

  std::unique_ptr<T, Release> objects{nullptr, Release{}};
};
