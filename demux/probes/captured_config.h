#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "demux/stream_info.h"

// Makes `bytes` both the stream's decoder configuration and its raw one.
inline Status SetBothConfigs(demux_mp4::CStreamInfoBase& stream, std::span<const uint8_t> bytes) {
  const auto size = static_cast<uint32_t>(bytes.size());
  const Status status = stream.SetDecoderConfig(bytes.data(), size);
  const Status rawStatus = stream.SetRawDecoderConfig(bytes.data(), size);
  return status != MP4_STATUS_OK ? status : rawStatus;
}

// The same for the first `limit` bytes of a header, or as many as there are. A decoder can do
// without such a copy, so a lack of memory for it does not fail the open.
inline void CaptureConfig(demux_mp4::CStreamInfoBase& stream, std::span<const uint8_t> header,
                          size_t limit = SIZE_MAX) {
  (void)SetBothConfigs(stream, header.first(std::min(limit, header.size())));
}
