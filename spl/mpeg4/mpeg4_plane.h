#pragma once

#include <cstdint>

#include "spl/base_header.h"
#include "spl/mpeg4/mpeg4_layer.h"
#include "spl/syntax_reader.h"

namespace SPL_MPEG4 {

// The header of a VideoObjectPlane() (ISO/IEC 14496-2 6.2.5), start code 00 00 01 B6, as far as its
// field order. An element that is absent keeps its earlier value, unless noted.
//
// Complexity estimates are not read: in a layer that enables them, the fields from
// intra_dc_vlc_thr on mean nothing.
class MPEG4HdrVidObjPlane : public SPL::BaseHeaderSimple {
 public:
  static constexpr uint8_t kAbsent = 0xFF;

  bool Parse(const uint8_t* unit, int32_t size, const MPEG4HdrVidObjLayer& vol);

  // Always invalid: a plane cannot be read without its layer.
  bool Parse(const uint8_t* /*unit*/, int32_t /*size*/) { return Conclude(SPL::Outcome::kInvalid); }

  // Reads vop_coding_type alone, which needs no layer.
  bool ParseCodingType(const uint8_t* unit, int32_t size);

  uint8_t vop_coding_type = 0;  // 0 I, 1 P, 2 B, 3 S
  uint32_t moduloTimeBase = 0;  // the 1 bits of modulo_time_base: whole seconds
  uint32_t vop_time_increment = 0;
  bool vop_coded = false;
  uint16_t vop_id = 0;
  bool vop_id_for_prediction_indication = false;
  uint16_t vop_id_for_prediction = 0;
  uint8_t vop_rounding_type = 0;  // kAbsent in a coded plane without it
  bool vop_reduced_resolution = false;
  uint16_t vop_width = 0;
  uint16_t vop_height = 0;
  uint16_t vopHorizontalMcSpatialRef = 0;
  uint16_t vopVerticalMcSpatialRef = 0;
  bool background_composition = false;
  bool change_conv_ratio_disable = false;
  bool vop_constant_alpha = false;
  uint8_t vop_constant_alpha_value = 0;
  uint8_t intra_dc_vlc_thr = 0;  // kAbsent in a coded plane without it
  bool top_field_first = false;
  bool alternate_vertical_scan_flag = false;

 private:
  bool ReadTime(SPL::SyntaxReader& bits, const MPEG4HdrVidObjLayer& vol);
  void ReadCodedPlane(SPL::SyntaxReader& bits, const MPEG4HdrVidObjLayer& vol);
  void ReadNewPred(SPL::SyntaxReader& bits, const MPEG4HdrVidObjLayer& vol);
  void ReadShape(SPL::SyntaxReader& bits, const MPEG4HdrVidObjLayer& vol);
};

}  // namespace SPL_MPEG4
