#pragma once

#include <algorithm>
#include <utility>

#include "mp4box/data_reader.h"
#include "tests/support/bytes.h"

namespace test {

// A file in memory, which may go on with zeros up to `fileSize`. Like the library's own reader it
// refuses an empty read and one that starts at or past the end.
class MemoryReader final : public IMP4DataReader {
 public:
  explicit MemoryReader(Bytes content, uint64_t fileSize = 0)
      : bytes(std::move(content)), size(std::max<uint64_t>(fileSize, bytes.size())) {}

  uint64_t GetSize() override { return size; }

  Status Read(uint8_t* buffer, int32_t count, uint64_t position, uint32_t* bytesRead) override {
    if (++reads == failingRead || count < 1 || position >= size) return MP4_STATUS_INVALID_ARGUMENT;
    std::fill_n(buffer, count, 0);
    if (position < bytes.size()) {
      std::copy_n(&bytes[position], std::min(static_cast<size_t>(count), bytes.size() - position),
                  buffer);
    }
    *bytesRead = static_cast<uint32_t>(std::min(static_cast<uint64_t>(count), size - position));
    return MP4_STATUS_OK;
  }

  Status Seek(uint64_t /*position*/) override { return MP4_STATUS_OK; }

  Bytes bytes;
  uint64_t size;
  size_t reads = 0;
  size_t failingRead = 0;  // counted from 1
};

}  // namespace test
