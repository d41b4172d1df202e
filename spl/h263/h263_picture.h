#pragma once

#include <cstdint>
#include <utility>

#include "spl/base_header.h"
#include "spl/syntax_reader.h"

namespace SPL_H263 {

// The picture layer header of H.263 (5.1), as far as the picture format. An element that is absent
// keeps its earlier value.
class H263HdrPicture : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* unit, int32_t size);

  // The luma size; 0 when this header does not state it.
  int32_t GetWidth() const { return LumaSize().first; }
  int32_t GetHeight() const { return LumaSize().second; }

  uint8_t temporal_reference = 0;

  // PTYPE
  bool split_screen_indicator = false;
  bool document_camera_indicator = false;
  bool full_picture_freeze_release = false;
  uint8_t source_format = 0;
  uint8_t picture_coding_type = 0;
  bool unrestricted_motion_vector = false;
  bool syntax_based_arithmetic_coding = false;
  bool advanced_prediction = false;
  bool pb_frames = false;

  // PLUSPTYPE
  uint8_t ufep = 0;
  uint8_t extended_source_format = 0;
  bool custom_pcf = false;
  bool umv_mode = false;
  bool sac_mode = false;
  bool ap_mode = false;
  bool aic_mode = false;
  bool df_mode = false;
  bool ss_mode = false;
  bool rps_mode = false;
  bool isd_mode = false;
  bool aiv_mode = false;
  bool mq_mode = false;
  uint8_t picture_type_code = 0;
  bool rpr_mode = false;
  bool rru_mode = false;
  bool rounding_type = false;

  // CPFMT, EPAR and CPCFC
  uint8_t pixel_aspect_ratio_code = 0;
  uint16_t picture_width_indication = 0;
  uint16_t picture_height_indication = 0;
  uint8_t par_width = 0;
  uint8_t par_height = 0;
  uint8_t clock_conversion_code = 0;
  uint8_t clock_divisor = 0;

  uint32_t pictureType = 0;  // 1 I, 2 P, 3 improved PB, 4 B, 5 EI, 6 EP; 0 for a reserved code

 private:
  bool HasOptionalPart() const;
  std::pair<int32_t, int32_t> LumaSize() const;

  // Each gives false when a bit of fixed value, or the source format, is wrong.
  bool ReadPictureLayer(SPL::SyntaxReader& bits);
  bool ReadPtype(SPL::SyntaxReader& bits);
  bool ReadPlusPtype(SPL::SyntaxReader& bits);
  bool ReadCustomFormat(SPL::SyntaxReader& bits);
};

}  // namespace SPL_H263
