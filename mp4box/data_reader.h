#pragma once

#include <cstdint>

#include "mp4box/status.h"

// Random access to the file that is being opened. Its users borrow it and never delete it.
class IMP4DataReader {
 public:
  virtual uint64_t GetSize() = 0;

  // MP4_STATUS_OK means that all `size` bytes of `buffer` are set, even where `bytesRead` is less.
  virtual Status Read(uint8_t* buffer, int32_t size, uint64_t position, uint32_t* bytesRead) = 0;

  virtual Status Seek(uint64_t position) = 0;

 protected:
  ~IMP4DataReader() = default;
};
