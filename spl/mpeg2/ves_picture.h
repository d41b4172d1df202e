#pragma once

#include <cstdint>

#include "spl/base_header.h"
#include "spl/syntax_reader.h"

namespace SPL_VES {

// The picture_coding_extension() of MPEG-2 video (ISO/IEC 13818-2 6.2.3.1): start code 00 00 01 B5
// with the identifier 8.
class VESPictureCodingExt : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* unit, int32_t size);

  uint8_t f_code_0_0 = 0;
  uint8_t f_code_0_1 = 0;
  uint8_t f_code_1_0 = 0;
  uint8_t f_code_1_1 = 0;
  uint8_t intra_dc_precision = 0;
  uint8_t picture_structure = 0;  // 1 top field, 2 bottom field, 3 frame
  bool top_field_first = false;
  bool frame_pred_frame_dct = false;
  bool concealment_motion_vectors = false;
  bool q_scale_type = false;
  bool intra_vlc_format = false;
  bool alternate_scan = false;
  bool repeat_first_field = false;
  bool chroma_420_type = false;
  bool progressive_frame = false;
  bool composite_display_flag = false;

  // Only with composite_display_flag.
  bool v_axis = false;
  uint8_t field_sequence = 0;
  bool subcarrier = false;
  uint8_t burst_amplitude = 0;
  uint8_t subcarrier_phase = 0;

 private:
  void ReadPictureCodingExtension(SPL::SyntaxReader& bits);
};

}  // namespace SPL_VES
