#include "demux/probes/sample_reader.h"

#include "mp4box/base_stream.h"

namespace {

// The samples of a sound file add up to no more than the file. In a hostile one, each of hundreds
// of tracks can name the same bytes and have them searched anew.
constexpr uint64_t kMaxPassesOverFile = 8;

}  // namespace

Status SampleReader::Read(const MP4SampleIndexEntry& entry) {
  size = 0;
  if (entry.size > source.fileSize || entry.fileOffset >= source.fileSize) {
    return MP4_STATUS_END_OF_DATA;
  }
  if (source.bytesRead / kMaxPassesOverFile > source.fileSize) return MP4_STATUS_OK;
  source.bytesRead += entry.size;

  if (entry.size > buffer.size()) {
    buffer = {};  // given back before the larger one is asked for
    buffer = {source.callbacks, entry.size};
    if (!buffer) return MP4_STATUS_NO_MEMORY;
  }
  const Status status = source.stream.ReadAt(buffer.data(), entry.size, entry.fileOffset);
  if (status == MP4_STATUS_OK) size = entry.size;
  return status;
}
