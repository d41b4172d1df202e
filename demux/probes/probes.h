// The probes complete a stream's description from its first samples. What they cannot find, or have
// no memory for, stays as the sample entry gave it.
#pragma once

#include <cstdint>
#include <span>

#include "demux/callbacks.h"
#include "demux/probes/sample_reader.h"
#include "demux/sample_index.h"
#include "demux/stream_info.h"
#include "mp4box/status.h"

class CMP4TrackAtom;
struct MP4SampleEntryInfo;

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
