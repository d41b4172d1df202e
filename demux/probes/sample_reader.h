#pragma once

#include <cstdint>
#include <span>

#include "demux/host_block.h"
#include "demux/sample_index.h"
#include "mp4box/status.h"

class CMP4BaseStream;

// Reads samples while a file is opened, into one buffer from the host that it reuses.
class SampleReader {
 public:
  SampleReader(CMP4BaseStream& source, uint64_t sourceSize, const MP4DemuxCallbacks& host)
      : stream(source), fileSize(sourceSize), callbacks(host) {}

  // MP4_STATUS_NO_MEMORY when the host refuses a buffer. A sample larger than the whole file cannot
  // be read, and gets none.
  Status Read(const MP4SampleIndexEntry& entry);

  // Empty unless the last Read succeeded. A probe may convert the bytes in place.
  std::span<uint8_t> Bytes() const { return {buffer.data(), size}; }

 private:
  CMP4BaseStream& stream;
  uint64_t fileSize;
  const MP4DemuxCallbacks& callbacks;
  HostBlock<uint8_t> buffer;
  size_t size = 0;
};
