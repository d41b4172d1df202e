#pragma once

#include <cstddef>

#include "api/host.h"
#include "api/pcm_converters.h"
#include "demux/host_block.h"
#include "demux/records.h"

// Streams beyond this many are ignored.
inline constexpr size_t kMaxStreams = 64;

// A stream of one file in the host's terms. Its two records point into it, so it stays in place.
struct MP4StreamRecord {
  // Whether the host gets to see a stream at all.
  static bool IsReported(const MP4StreamDescription& description);

  // Takes over a stream that is.
  bool Describe(const Host& host, const MP4StreamDescription& description);

  mp4dmux_stream_format_tt format{};
  stream_info_struct info{};
  mp4dmux_video_details videoDetails{};
  mp4dmux_audio_details audioDetails{};
  HostBlock<uint8_t> decoderConfig;
  HostBlock<uint8_t> rawDecoderConfig;
  PcmConverter pcmConverter = nullptr;  // linear PCM has one, and nothing else

 private:
  void DescribeVideo(const MP4StreamDescription& description);
  void DescribeAudio(const MP4StreamDescription& description);
  void Summarise(const MP4StreamDescription& description);
};
