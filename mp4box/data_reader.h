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

  // Says that the next reads lie within `size` bytes from `position`, so that a reader which reads
  // ahead reads no further than their end, and what lies beyond, such as media data, stays unread.
  // It changes no result: a read elsewhere is served as well, and reads just the bytes that it asks
  // for. Until this is called, a reader may read ahead as far as it likes.
  virtual void ExpectReads(uint64_t /*position*/, uint64_t /*size*/) {}

 protected:
  ~IMP4DataReader() = default;
};
