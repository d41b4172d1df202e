#include "demux/probes/sample_reader.h"

#include "mp4box/base_stream.h"

Status SampleReader::Read(const MP4SampleIndexEntry& entry) {
  size = 0;
  if (entry.size > fileSize) return MP4_STATUS_IO_ERROR;
  if (entry.size > buffer.size()) {
    buffer = {};  // given back before the larger one is asked for
    buffer = {callbacks, entry.size};
    if (!buffer) return MP4_STATUS_NO_MEMORY;
  }
  const Status status = stream.ReadAt(buffer.data(), entry.size, entry.fileOffset);
  if (status == MP4_STATUS_OK) size = entry.size;
  return status;
}
