// Finding start codes and headers in a sample, in time proportional to its size.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "demux/records.h"
#include "spl/big_endian.h"
#include "spl/h264/h264_parser.h"
#include "spl/mpeg2/ves_parser.h"
#include "spl/mpeg4/mpeg4_layer.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/mpeg4/mpeg4_plane.h"

// The first offset, from `from` on, of four bytes whose big-endian value `matches`.
std::optional<size_t> FindWord(std::span<const uint8_t> data, size_t from, auto matches) {
  for (size_t at = from; at + 4 <= data.size(); ++at) {
    if (matches(SPL::LoadBigEndian<uint32_t>(&data[at]))) return at;
  }
  return std::nullopt;
}

// How many of `available` bytes a header's Parse may read when the next start code comes after
// `unitSize`. Some encoders cut a header short, and it still parses by running on into the next
// unit. Without a limit, though, each of many units could read on to the end of the sample.
constexpr int32_t OfferedSize(size_t unitSize, size_t available) {
  constexpr size_t kRunOnBytes = 32;
  return static_cast<int32_t>(std::min({unitSize + kRunOnBytes, available, size_t{INT32_MAX}}));
}

// Calls `accepts(unit, size)` at each start code until it answers true, and tells whether it did.
// The last four bytes of `data` are never part of what it is offered.
template <typename Scanner>
bool AnyUnit(std::span<const uint8_t> data, auto accepts) {
  Scanner scanner;
  scanner.SetBuffer(data.data(), static_cast<uint32_t>(std::min<size_t>(data.size(), INT32_MAX)));
  for (const uint8_t* unit = scanner.FindNextStartCode(); unit != nullptr;) {
    const size_t remaining = scanner.GetRemaining();
    const uint8_t* const next = scanner.FindNextStartCode();
    const size_t unitSize = next != nullptr ? static_cast<size_t>(next - unit) : remaining;
    if (accepts(unit, OfferedSize(unitSize, remaining))) return true;
    unit = next;
  }
  return false;
}

// Parses `header` from the first unit that is a valid one of its kind; false when there is none.
template <typename Scanner>
bool FindHeader(std::span<const uint8_t> data, auto& header, const auto&... context) {
  header.Reset();
  return AnyUnit<Scanner>(data, [&](const uint8_t* unit, int32_t size) {
    return header.Parse(unit, size, context...);
  });
}

bool FindH264Header(std::span<const uint8_t> data, auto& header) {
  return FindHeader<SPL_H264::H264Parser>(data, header);
}
bool FindVesHeader(std::span<const uint8_t> data, auto& header) {
  return FindHeader<SPL_VES::VESParser>(data, header);
}
inline bool FindMpeg4LayerHeader(std::span<const uint8_t> data,
                                 SPL_MPEG4::MPEG4HdrVidObjLayer& layer) {
  return FindHeader<SPL_MPEG4::MPEG4Parser>(data, layer);
}
inline bool FindMpeg4PlaneHeader(std::span<const uint8_t> data,
                                 SPL_MPEG4::MPEG4HdrVidObjPlane& plane,
                                 const SPL_MPEG4::MPEG4HdrVidObjLayer& layer) {
  return FindHeader<SPL_MPEG4::MPEG4Parser>(data, plane, layer);
}

// The start of a stream's decoder configuration, filled up with zeros so that a search sees the
// whole of its last header.
inline std::array<uint8_t, 1024> PaddedConfig(const MP4StreamDescription& description) {
  std::array<uint8_t, 1024> padded{};
  std::copy_n(description.decoderConfig,
              std::min<size_t>(description.decoderConfigSize, padded.size()), padded.begin());
  return padded;
}
