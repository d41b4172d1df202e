// The probes complete a stream's description from its first samples. What they cannot find, or have
// no memory for, stays as the sample entry gave it.
#pragma once

#include <cstdint>
#include <span>

#include "demux/callbacks.h"
#include "demux/sample_index.h"
#include "demux/stream_info.h"
#include "mp4box/status.h"

class CMP4BaseStream;
class CMP4TrackAtom;
struct MP4SampleEntryInfo;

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

struct MP4ProbeContext {
  demux_mp4::CStreamInfoVideo& stream;
  const MP4DemuxCallbacks& callbacks;
  const MP4TrackSummary& trackSummary;
  SampleIndexView index;
  SampleReader& furtherSamples;
  std::span<uint8_t> firstData;   // the track's first sample in the file; never empty
  std::span<uint8_t> secondData;  // its second; empty when only one could be read
};

struct MP4AudioProbeContext {
  CMP4TrackAtom& track;
  CStreamInfoAudio& stream;
  const MP4SampleEntryInfo& sampleEntry;
  std::span<const uint8_t> sampleData;  // never empty, except that linear PCM does not need it
};

void ProbeVideoStream(const MP4ProbeContext& context);

// Fails only for lack of memory for a PCM format word, without which the samples would be misread.
Status ProbeAudioStream(const MP4AudioProbeContext& context);

// Sets the stream's `aspectX` and `aspectY` from its picture size and a sample aspect ratio.
void SetDisplayAspect(MP4StreamDescription& description, uint32_t sarX, uint32_t sarY);
