#pragma once

#include <array>
#include <cstdint>

#include "spl/h264/h264_sps.h"

namespace SPL_H264 {

// The width of a sample to its height; 0:0 when it is unknown.
struct SampleAspectRatio {
  uint32_t x = 0;
  uint32_t y = 0;

  bool operator==(const SampleAspectRatio&) const = default;
};

// H.264 Table E-1, by aspect_ratio_idc. MPEG-4 Visual gives its aspect_ratio_info 1 to 5 the same
// meanings.
inline constexpr std::array<SampleAspectRatio, 17> kSampleAspectRatios = {{
    {0, 0},
    {1, 1},
    {12, 11},
    {10, 11},
    {16, 11},
    {40, 33},
    {24, 11},
    {20, 11},
    {32, 11},
    {80, 33},
    {18, 11},
    {15, 11},
    {64, 33},
    {160, 99},
    {4, 3},
    {3, 2},
    {2, 1},
}};

// The ratio that a sequence states: 0:0 when it states none, 1:1 for a reserved aspect_ratio_idc.
constexpr SampleAspectRatio GetSampleAspectRatio(const SeqParSetFields& sps) {
  if (sps.aspect_ratio_idc == kExtendedSar) return {sps.sar_width, sps.sar_height};
  if (sps.aspect_ratio_idc >= kSampleAspectRatios.size()) return {1, 1};
  return kSampleAspectRatios[sps.aspect_ratio_idc];
}

}  // namespace SPL_H264
