#include "spl/mpeg4/mpeg4_plane.h"

#include <algorithm>

#include "spl/base_parser.h"

namespace SPL_MPEG4 {

using SPL::Outcome;
using SPL::SyntaxReader;

namespace {

// Values of vop_coding_type.
constexpr uint8_t kIntra = 0;
constexpr uint8_t kPredictive = 1;
constexpr uint8_t kSprite = 3;

}  // namespace

bool MPEG4HdrVidObjPlane::ParseCodingType(const uint8_t* unit, int32_t size) {
  if (size < 5) return Conclude(Outcome::kNeedsMoreData);
  if (!SPL::IsStartCodePrefix(unit) || unit[3] != 0xB6) return Conclude(Outcome::kInvalid);
  vop_coding_type = unit[4] >> 6;
  return Conclude(Outcome::kValid);
}

bool MPEG4HdrVidObjPlane::Parse(const uint8_t* unit, int32_t size, const MPEG4HdrVidObjLayer& vol) {
  if (!ParseCodingType(unit, size)) return false;
  if (!vol.IsValid()) return Conclude(Outcome::kInvalid);
  SyntaxReader bits(unit + 4, size - 4);
  bits.SkipBits(2);  // vop_coding_type
  if (!ReadTime(bits, vol)) return Conclude(Outcome::kInvalid);
  if (bits.Flag(vop_coded)) ReadCodedPlane(bits, vol);
  return Conclude(bits.Accept());
}

// False when a marker bit is 0.
bool MPEG4HdrVidObjPlane::ReadTime(SyntaxReader& bits, const MPEG4HdrVidObjLayer& vol) {
  moduloTimeBase = 0;
  while (bits.GetBit() != 0 && !bits.overrun) ++moduloTimeBase;
  if (!bits.Marker()) return false;
  bits.U(vol.vopTimeIncrementBits, vop_time_increment);
  return bits.Marker();
}

void MPEG4HdrVidObjPlane::ReadCodedPlane(SyntaxReader& bits, const MPEG4HdrVidObjLayer& vol) {
  const bool rectangular = vol.video_object_layer_shape == kShapeRectangular;
  const bool hasTexture = vol.video_object_layer_shape != kShapeBinaryOnly;
  const bool globalMotion = vop_coding_type == kSprite && vol.sprite_enable == kSpriteGmc;
  vop_rounding_type = intra_dc_vlc_thr = kAbsent;

  if (vol.newpred_enable) ReadNewPred(bits, vol);
  if (hasTexture && (vop_coding_type == kPredictive || globalMotion)) bits.U(1, vop_rounding_type);
  if (vol.reduced_resolution_vop_enable && rectangular &&
      (vop_coding_type == kIntra || vop_coding_type == kPredictive)) {
    bits.Flag(vop_reduced_resolution);
  }
  if (!rectangular) ReadShape(bits, vol);
  if (hasTexture) {
    bits.U(3, intra_dc_vlc_thr);
    if (vol.interlaced) bits.Flags(top_field_first, alternate_vertical_scan_flag);
  }
}

void MPEG4HdrVidObjPlane::ReadNewPred(SyntaxReader& bits, const MPEG4HdrVidObjLayer& vol) {
  const uint32_t idBits = std::min(vol.vopTimeIncrementBits + 3, 15u);
  bits.U(idBits, vop_id);
  if (bits.Flag(vop_id_for_prediction_indication)) bits.U(idBits, vop_id_for_prediction);
  bits.SkipBits(1);  // marker_bit, which follows the indication whether it is set or not
}

void MPEG4HdrVidObjPlane::ReadShape(SyntaxReader& bits, const MPEG4HdrVidObjLayer& vol) {
  if (vol.sprite_enable != kSpriteStatic || vop_coding_type != kIntra) {
    bits.UMarked(13, vop_width);
    bits.UMarked(13, vop_height);
    bits.UMarked(13, vopHorizontalMcSpatialRef);
    bits.UMarked(13, vopVerticalMcSpatialRef);
  }
  if (vol.video_object_layer_shape != kShapeBinaryOnly && vol.scalability && vol.enhancement_type) {
    bits.Flag(background_composition);
  }
  bits.Flag(change_conv_ratio_disable);
  if (bits.Flag(vop_constant_alpha)) bits.U(8, vop_constant_alpha_value);
}

}  // namespace SPL_MPEG4
