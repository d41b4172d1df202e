// Running the video probes on samples, without a movie around them.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "demux/probes/probes.h"
#include "mp4box/base_stream.h"
#include "tests/support/bytes.h"
#include "tests/support/memory_reader.h"

namespace test {

using Pair = std::pair<uint32_t, uint32_t>;

// A description that owns its configurations.
struct ProbeResult : MP4StreamDescription {
  explicit ProbeResult(const MP4StreamDescription& found)
      : MP4StreamDescription(found),
        config(decoderConfig, decoderConfig + decoderConfigSize),
        rawConfig(rawDecoderConfig, rawDecoderConfig + rawDecoderConfigSize) {}

  Pair Size() const { return {width, height}; }
  Pair Aspect() const { return {aspectX, aspectY}; }

  Bytes config;
  Bytes rawConfig;
};

// All but the samples are what the sample entry gave.
struct VideoTrack {
  FourCC codec = 0;
  std::vector<Bytes> samples{};
  Bytes config{};
  Pair size{};
  Pair aspect{};
  uint32_t lengthSize = 4;
  bool hostHasMemory = true;
  size_t failingRead = 0;  // of the samples after the second, counted from 1
};

// In the file, a copy of the first sample follows each one and belongs to another track.
inline ProbeResult ProbeVideo(VideoTrack track) {
  demux_mp4::CStreamInfoVideo stream;
  MP4StreamDescription& description = stream.description;
  description.trackId = 1;
  description.codec = track.codec;
  std::tie(description.width, description.height) = track.size;
  description.aspectX = static_cast<uint16_t>(track.aspect.first);
  description.aspectY = static_cast<uint16_t>(track.aspect.second);
  stream.lengthPrefixSize = track.lengthSize;
  if (const auto size = static_cast<uint32_t>(track.config.size()); size != 0) {
    EXPECT_EQ(stream.SetDecoderConfig(track.config.data(), size), MP4_STATUS_OK);
  }

  MemoryReader file({});
  std::vector<MP4SampleIndexEntry> index;
  const auto append = [&](uint32_t trackId, const Bytes& sample) {
    MP4SampleIndexEntry& entry = index.emplace_back();
    entry.trackId = trackId;
    entry.fileOffset = file.size;
    entry.size = static_cast<uint32_t>(sample.size());
    file.bytes.insert(file.bytes.end(), sample.begin(), sample.end());
    file.size = file.bytes.size();
  };
  for (const Bytes& sample : track.samples) {
    append(1, sample);
    append(2, track.samples[0]);
  }
  CMP4BaseStream source;
  EXPECT_EQ(source.OpenReader(&file), MP4_STATUS_OK);
  file.failingRead = track.failingRead;

  MP4DemuxCallbacks host;
  if (!track.hostHasMemory) host.malloc_ex = [](void*, size_t) -> void* { return nullptr; };
  FillDefaultCallbacks(&host);
  SampleSource samples{source, host, file.size};
  SampleReader furtherSamples(samples);
  const MP4TrackSummary summary{.trackId = 1, .sampleCount = track.samples.size()};
  Bytes first = track.samples[0];
  Bytes second = track.samples.size() > 1 ? track.samples[1] : Bytes{};
  ProbeVideoStream({stream, host, summary, index, furtherSamples, first, second});
  return ProbeResult(description);
}

// Cuts the first sample after each of its bytes in turn, for the sanitizers to watch.
inline void ProbeEveryCut(VideoTrack track) {
  const Bytes whole = track.samples[0];
  for (size_t size = 1; size <= whole.size(); ++size) {
    track.samples.assign(2, Slice(whole, 0, size));
    EXPECT_LE(ProbeVideo(track).rawConfig.size(), size);
  }
}

}  // namespace test
