#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "api/include/vl_demux_mp4.h"

namespace fuzz {

enum class Service { kNone, kMalloc, kNew, kOpen, kRead, kSeek, kCopy };

struct HostOptions {
  bool stopAtMediaData = false;
  uint32_t openBufferSize = 0;
  size_t maxRead = SIZE_MAX;  // longer reads come up short
  size_t missingBytes = 0;    // the file is said to be this much longer than it is
  size_t maxOpens = SIZE_MAX;
  size_t memoryLimit = size_t{64} << 20;
  Service failing = Service::kNone;
  size_t failingCall = 0;  // of that service, from 0
};

// A host with one instance, which serves the same bytes under every name and accounts for every
// block and handle. It watches the global operator new too, so while it lives nothing but the
// library may use that.
class StrictHost {
 public:
  StrictHost(std::span<const uint8_t> served, const HostOptions& chosen);
  StrictHost(const StrictHost&) = delete;
  StrictHost& operator=(const StrictHost&) = delete;
  ~StrictHost();

  // Counts a call of a service, and tells whether it is the one to fail.
  bool Fails(Service service);

  MP4DemuxInstance* instance = nullptr;  // null if an allocation for it was made to fail
  const std::span<const uint8_t> file;
  bool hasFailed = false;
  size_t messages = 0;

 private:
  static void* Lookup(void* context, const char* name);
  static void Print(void* context, const char* format, ...);
  void* Allocate(Service service, size_t size, size_t& blocks);
  void Release(void* block, size_t& blocks);
  template <typename Char>
  static int32_t Open(void* context, const Char* name, uint64_t* handle);
  static int32_t Seek(void* context, uint64_t handle, uint64_t position);
  static int32_t Read(void* context, uint64_t handle, void* buffer, uint32_t size);
  static void Close(void* context, uint64_t* handle);
  uint64_t& PositionOf(uint64_t handle);

  static inline StrictHost* current = nullptr;
  HostOptions options;
  size_t calls = 0;
  size_t opens = 0;
  size_t hostBlocks = 0;
  size_t newBlocks = 0;
  size_t liveBytes = 0;
  std::array<std::optional<uint64_t>, 8> positions;  // by handle
};

// Lists are read from disk whatever the host, so each process has one there.
class ListFile {
 public:
  ListFile();
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;
  ~ListFile();

  void Write(std::span<const uint8_t> text) const;

  const std::string name;
  const std::u16string wideName;
};

// Reads every byte, for the sanitizer to object.
void Touch(const void* data, size_t size);

}  // namespace fuzz
