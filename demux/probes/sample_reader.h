#pragma once

#include <cstdint>
#include <span>

#include "demux/host_block.h"
#include "demux/sample_index.h"
#include "mp4box/status.h"

class CMP4BaseStream;

// What the readers of one open share.
struct SampleSource {
  CMP4BaseStream& stream;
  const MP4DemuxCallbacks& callbacks;
  uint64_t fileSize = 0;
  uint64_t bytesRead = 0;
};

// Reads samples while a file is opened, into one buffer from the host that it reuses.
class SampleReader {
 public:
  explicit SampleReader(SampleSource& shared) : source(shared) {}

  // MP4_STATUS_NO_MEMORY when the host refuses a buffer. A sample that starts past the end of the
  // file, as in one that is cut short, or that is larger than the file cannot be read, and gets
  // none: MP4_STATUS_END_OF_DATA. Once the source has given the file's size several times over, a
  // read succeeds without bytes.
  Status Read(const MP4SampleIndexEntry& entry);

  // Those of the last Read, if it got any. A probe may convert the bytes in place.
  std::span<uint8_t> Bytes() const { return {buffer.data(), size}; }

 private:
  SampleSource& source;
  HostBlock<uint8_t> buffer;
  size_t size = 0;
};
