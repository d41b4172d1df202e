#pragma once

#include <cstdint>

#include "spl/base_header.h"
#include "spl/syntax_reader.h"

namespace SPL_VES {

// The sequence_header() of MPEG-1 and MPEG-2 video (ISO/IEC 13818-2 6.2.2.1), start code
// 00 00 01 B3, without the extensions that may follow it.
class VESSeqHdr : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* unit, int32_t size);

  // What aspect_ratio_information means in MPEG-2, with 2:1 for 2.21:1 and 1:1 for square samples.
  int32_t GetDisplayAspectX() const;
  int32_t GetDisplayAspectY() const;

  uint16_t horizontal_size_value = 0;
  uint16_t vertical_size_value = 0;
  uint8_t aspect_ratio_information = 0;
  uint8_t frame_rate_code = 0;
  uint32_t bit_rate_value = 0;
  bool marker_bit = false;
  uint16_t vbv_buffer_size_value = 0;
  bool constrained_parameters_flag = false;
  bool load_intra_quantiser_matrix = false;
  bool load_non_intra_quantiser_matrix = false;

  uint16_t width = 0;
  uint16_t height = 0;
  double frameRate = 0;       // frames per second; 25 for a forbidden or reserved code
  double pelAspectRatio = 0;  // what aspect_ratio_information means in MPEG-1: height to width
  int64_t frameDuration = 0;  // in units of 100 ns
  uint32_t bitRate = 0;       // bits per second

 private:
  // Both give false for a header that is invalid.
  bool ReadSequenceHeader(SPL::SyntaxReader& bits);
  bool DeriveFormat();
};

}  // namespace SPL_VES
