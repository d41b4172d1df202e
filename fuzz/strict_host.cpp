/*
 * Plays the host of the library and holds it to strict rules. The constructor installs the
 * allocation functions and file callbacks, then creates the instance through them. They are plain
 * functions that reach the host through current, so the lives of two hosts must not overlap.
 * Requests for memory, opens, seeks and reads pass through Fails, which can refuse one of them.
 * The destructor frees the instance and checks that no block or handle is left. Apart from the
 * host, a list is kept on disk until its object goes, and Touch reads bytes so that a bad address
 * can show.
 */
#include "fuzz/strict_host.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "fuzz/require.h"
#include "spl/allocation.h"

namespace fuzz {

StrictHost::StrictHost(std::span<const uint8_t> served, const HostOptions& chosen)
    : file(served), options(chosen) {
  current = this;
  g_operatorNewFunction = [](size_t size) {
    return current->Allocate(Service::kNew, size, current->newBlocks);
  };
  g_operatorDeleteFunction = [](void* block) { current->Release(block, current->newBlocks); };

  // The announced size can exceed what file holds; a read in the missing part returns 0 bytes.
  const external_io_settings io = {
      Open<char>, Open<mp4dmux_wchar>, Seek, Read, Close, file.size() + options.missingBytes, this};
  mp4dmux_settings settings{};
  settings.useExternalIo = 1;
  settings.externalIo = &io;
  settings.stopAtMediaData = options.stopAtMediaData;
  settings.openBufferSize = options.openBufferSize;
  instance = mp4DemuxNew(Lookup, this, &settings);
  Require(instance != nullptr || hasFailed, "an instance is refused only for lack of memory");
}

StrictHost::~StrictHost() {
  mp4DemuxFree(instance);
  // This has to wait for the free above, whose releases must still be counted. Later allocations
  // of the program then bypass the host, which is about to be gone.
  g_operatorNewFunction = std::malloc;
  g_operatorDeleteFunction = std::free;
  Require(hostBlocks == 0 && newBlocks == 0, "every block is given back");
  Require(positions == decltype(positions){}, "every handle is closed");
}

bool StrictHost::Fails(Service service) {
  // Only calls to the chosen service are counted, from 0, so a failingCall of 2 refuses the third
  // one and no other.
  if (service != options.failing || calls++ != options.failingCall) return false;
  return hasFailed = true;
}

void* StrictHost::Lookup(void* /*context*/, const char* name) {
  const std::string_view wanted = name;
  if (wanted == "malloc_ex") {
    return reinterpret_cast<void*>(+[](void* /*context*/, size_t size) {
      return current->Allocate(Service::kMalloc, size, current->hostBlocks);
    });
  }
  if (wanted == "free_ex") {
    return reinterpret_cast<void*>(
        +[](void* /*context*/, void* block) { current->Release(block, current->hostBlocks); });
  }
  return reinterpret_cast<void*>(Print);
}

void StrictHost::Print(void* /*context*/, const char* format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  ++current->messages;
}

void* StrictHost::Allocate(Service service, size_t size, size_t& blocks) {
  // The first test keeps a huge size from wrapping the sum in the second.
  Require(size <= options.memoryLimit && liveBytes + size <= options.memoryLimit,
          "memory stays within the limit");
  if (Fails(service)) return nullptr;
  void* block = std::malloc(size);
  // The usable size may exceed the one asked for, but Release can ask for it again without a
  // record of each block.
  liveBytes += malloc_usable_size(block);
  ++blocks;
  return block;
}

void StrictHost::Release(void* block, size_t& blocks) {
  Require(block != nullptr && blocks != 0, "a block goes back where it came from");
  liveBytes -= malloc_usable_size(block);
  --blocks;
  std::free(block);
}

template <typename Char>
int32_t StrictHost::Open(void* /*context*/, const Char* name, uint64_t* handle) {
  Require(std::basic_string_view(name).size() <= 32767, "names keep to their limit");
  // Beyond its length the name does not matter: any name opens the same file. Past maxOpens the
  // call is refused without counting as a failure of the host.
  if (current->opens++ >= current->options.maxOpens || current->Fails(Service::kOpen)) return 1;
  auto& handles = current->positions;
  const auto unused = std::find(handles.begin(), handles.end(), std::nullopt);
  Require(unused != handles.end(), "a parser holds one handle");
  *unused = 0;
  *handle = static_cast<uint64_t>(unused - handles.begin());
  return 0;
}

uint64_t& StrictHost::PositionOf(uint64_t handle) {
  Require(handle < positions.size() && positions[handle], "only open handles are used");
  return *positions[handle];
}

int32_t StrictHost::Seek(void* /*context*/, uint64_t handle, uint64_t position) {
  uint64_t& place = current->PositionOf(handle);
  if (current->Fails(Service::kSeek)) return 1;
  place = position;
  return 0;
}

int32_t StrictHost::Read(void* /*context*/, uint64_t handle, void* buffer, uint32_t size) {
  uint64_t& place = current->PositionOf(handle);
  if (current->Fails(Service::kRead)) return -1;
  // A seek may go past the end, where subspan would be undefined. With 100 bytes, a read of 20 at
  // 90 gives 10, and at 150 gives 0.
  const std::span rest = current->file.subspan(std::min<uint64_t>(place, current->file.size()));
  const size_t count = std::min<size_t>({size, rest.size(), current->options.maxRead});
  std::copy_n(rest.data(), count, static_cast<uint8_t*>(buffer));
  place += count;
  return static_cast<int32_t>(count);
}

void StrictHost::Close(void* /*context*/, uint64_t* handle) {
  // Called for its check alone: a handle closed twice ends the run here.
  current->PositionOf(*handle);
  current->positions[*handle].reset();
}

ListFile::ListFile()
    : name(std::filesystem::temp_directory_path() /
           ("vl_demux_mp4-" + std::to_string(getpid()) + ".mzl")),
      wideName(std::filesystem::path(name).u16string()) {}

ListFile::~ListFile() { std::remove(name.c_str()); }

void ListFile::Write(std::span<const uint8_t> text) const {
  std::remove(name.c_str());  // some file systems flush a file that is written over
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(text.data()), std::ssize(text));
}

void Touch(const void* data, size_t size) {
  if (size == 0) return;
  Require(data != nullptr, "bytes have an address");
  static uint8_t sink[4096];
  uint8_t* volatile target = sink;  // or the copies would be optimised away
  for (size_t done = 0; done < size; done += sizeof sink) {
    std::memcpy(target, static_cast<const uint8_t*>(data) + done,
                std::min(sizeof sink, size - done));
  }
}

}  // namespace fuzz
