#include "spl/mpeg4/mpeg4_layer.h"

#include <algorithm>
#include <array>
#include <bit>

#include "spl/base_parser.h"

namespace SPL_MPEG4 {

using SPL::Outcome;
using SPL::SyntaxReader;

namespace {

constexpr uint8_t kFineGranularityScalable = 18;  // a video_object_type_indication

// aux_comp_count by video_object_layer_shape_extension
constexpr std::array<uint8_t, 16> kAuxComponents = {1, 1, 2, 2, 3, 1, 2, 1, 1, 2, 3, 2, 3, 0, 0, 0};

// Up to 64 values; a 0 ends the list early.
void SkipQuantMatrix(SyntaxReader& bits) {
  for (int i = 0; i < 64; ++i) {
    if (bits.GetBits(8) == 0) break;
  }
}

// The weighting of a fine granularity scalable layer: a run of bits up to a 0 for each component.
void ReadFgsWeighting(SyntaxReader& bits, bool& enable, bool& matrixLoaded) {
  if (!bits.Flag(enable) || !bits.Flag(matrixLoaded)) return;
  for (int runs = 0; runs < 3 && !bits.overrun;) {
    if (bits.GetBit() == 0) ++runs;
  }
}

}  // namespace

bool MPEG4HdrVidObjLayer::Parse(const uint8_t* unit, int32_t size,
                                const uint8_t* visualObjectVerid) {
  Reset();
  if (size < 5) return Conclude(Outcome::kNeedsMoreData);
  if (!SPL::IsStartCodePrefix(unit) || (unit[3] & 0xF0) != 0x20) return Conclude(Outcome::kInvalid);
  SyntaxReader bits(unit + 4, size - 4);
  bits.Flag(random_accessible_vol);
  const bool sound = bits.U(8, video_object_type_indication) == kFineGranularityScalable
                         ? ReadFgsLayer(bits)
                         : ReadLayer(bits, visualObjectVerid != nullptr ? *visualObjectVerid : 1);
  return Conclude(sound ? bits.Accept() : bits.Reject());
}

bool MPEG4HdrVidObjLayer::ReadLayer(SyntaxReader& bits, uint8_t defaultVerid) {
  video_object_layer_verid = defaultVerid;
  if (bits.Flag(is_object_layer_identifier)) {
    bits.U(4, video_object_layer_verid);
    bits.U(3, video_object_layer_priority);
  }
  ReadAspectRatio(bits);
  ReadControlParameters(bits);
  if (vol_control_parameters && bits.Flag(vbv_parameters)) ReadVbvParameters(bits);
  if (bits.U(2, video_object_layer_shape) == kShapeGrayscale && !IsVersion1()) {
    bits.U(4, video_object_layer_shape_extension);
  }
  if (!ReadTiming(bits)) return false;
  if (fixed_vop_rate) bits.U(vopTimeIncrementBits, fixed_vop_time_increment);
  if (video_object_layer_shape == kShapeRectangular && !ReadSize(bits)) return false;
  if (video_object_layer_shape == kShapeBinaryOnly) {
    ReadBinaryOnlyTools(bits);
  } else {
    ReadTextureTools(bits);
  }
  return true;
}

bool MPEG4HdrVidObjLayer::ReadFgsLayer(SyntaxReader& bits) {
  bits.U(2, fgsLayerType);
  bits.U(3, fgsLayerPriority);
  ReadAspectRatio(bits);
  ReadControlParameters(bits);
  if (!ReadTiming(bits) || vop_time_increment_resolution == 0) return false;
  if (fixed_vop_rate) bits.U(vopTimeIncrementBits, fixed_vop_time_increment);
  if (!ReadSize(bits)) return false;
  bits.Flag(interlaced);
  const bool quality = (fgsLayerType & 1) != 0;   // FGS
  const bool temporal = (fgsLayerType & 2) != 0;  // FGST
  if (temporal) bits.U(4, fgsRefLayerId);
  if (quality) ReadFgsWeighting(bits, fgsWeightingEnable, fgsWeightingMatrixLoaded);
  if (temporal) ReadFgsWeighting(bits, fgstWeightingEnable, fgstWeightingMatrixLoaded);
  bits.Flags(quarter_sample, fgsTrailingFlag);
  return true;
}

void MPEG4HdrVidObjLayer::ReadAspectRatio(SyntaxReader& bits) {
  if (bits.U(4, aspect_ratio_info) != kExtendedPar) return;
  bits.U(8, par_width);
  bits.U(8, par_height);
}

void MPEG4HdrVidObjLayer::ReadControlParameters(SyntaxReader& bits) {
  if (!bits.Flag(vol_control_parameters)) return;
  bits.U(2, chroma_format);
  bits.Flag(low_delay);
}

void MPEG4HdrVidObjLayer::ReadVbvParameters(SyntaxReader& bits) {
  bits.UMarked(15, first_half_bit_rate);
  bits.UMarked(15, latter_half_bit_rate);
  bits.UMarked(15, first_half_vbv_buffer_size);
  bits.U(3, latter_half_vbv_buffer_size);
  bits.UMarked(11, first_half_vbv_occupancy);
  bits.UMarked(15, latter_half_vbv_occupancy);
}

bool MPEG4HdrVidObjLayer::ReadTiming(SyntaxReader& bits) {
  if (!bits.Marker()) return false;
  const uint32_t largestIncrement = bits.U(16, vop_time_increment_resolution) - 1u;
  vopTimeIncrementBits = static_cast<uint32_t>(std::bit_width(std::max(largestIncrement, 1u)));
  if (!bits.Marker()) return false;
  bits.Flag(fixed_vop_rate);
  return true;
}

bool MPEG4HdrVidObjLayer::ReadSize(SyntaxReader& bits) {
  if (!bits.Marker()) return false;
  bits.U(13, video_object_layer_width);
  if (!bits.Marker()) return false;
  bits.U(13, video_object_layer_height);
  return bits.Marker();
}

void MPEG4HdrVidObjLayer::ReadBinaryOnlyTools(SyntaxReader& bits) {
  if (!IsVersion1() && bits.Flag(scalability)) {
    bits.U(4, ref_layer_id);
    ReadShapeSamplingFactors(bits);
  }
  bits.Flag(resync_marker_disable);
}

void MPEG4HdrVidObjLayer::ReadTextureTools(SyntaxReader& bits) {
  bits.Flags(interlaced, obmc_disable);
  ReadSprite(bits);
  if (!IsVersion1() && video_object_layer_shape != kShapeRectangular) bits.Flag(sadct_disable);
  if (bits.Flag(not_8_bit)) {
    bits.U(4, quant_precision);
    bits.U(4, bits_per_pixel);
  }
  if (video_object_layer_shape == kShapeGrayscale) {
    bits.Flags(no_gray_quant_update, composition_method, linear_composition);
  }
  if (bits.Flag(quant_type)) ReadQuantMatrices(bits);
  if (!IsVersion1()) bits.Flag(quarter_sample);
  if (!bits.Flag(complexity_estimation_disable)) ReadComplexityEstimation(bits);
  bits.Flag(resync_marker_disable);
  if (bits.Flag(data_partitioned)) bits.Flag(reversible_vlc);
  if (!IsVersion1()) {
    if (bits.Flag(newpred_enable)) {
      bits.U(2, requested_upstream_message_type);
      bits.Flag(newpred_segment_type);
    }
    bits.Flag(reduced_resolution_vop_enable);
  }
  if (bits.Flag(scalability)) ReadScalability(bits);
}

void MPEG4HdrVidObjLayer::ReadSprite(SyntaxReader& bits) {
  bits.U(IsVersion1() ? 1 : 2, sprite_enable);
  if (sprite_enable != kSpriteStatic && sprite_enable != kSpriteGmc) return;
  if (sprite_enable == kSpriteStatic) {
    bits.UMarked(13, sprite_width);
    bits.UMarked(13, sprite_height);
    bits.UMarked(13, sprite_left_coordinate);
    bits.UMarked(13, sprite_top_coordinate);
  }
  bits.U(6, no_of_sprite_warping_points);
  bits.U(2, sprite_warping_accuracy);
  bits.Flag(sprite_brightness_change);
  if (sprite_enable == kSpriteStatic) bits.Flag(low_latency_sprite_enable);
}

void MPEG4HdrVidObjLayer::ReadQuantMatrices(SyntaxReader& bits) {
  if (bits.Flag(load_intra_quant_mat)) SkipQuantMatrix(bits);
  if (bits.Flag(load_nonintra_quant_mat)) SkipQuantMatrix(bits);
  if (video_object_layer_shape != kShapeGrayscale) return;
  // An intra and a non-intra matrix for each auxiliary component, each behind its load flag.
  for (int i = 0; i < 2 * kAuxComponents[video_object_layer_shape_extension]; ++i) {
    if (bits.GetBit() != 0) SkipQuantMatrix(bits);
  }
}

// define_vop_complexity_estimation_header()
void MPEG4HdrVidObjLayer::ReadComplexityEstimation(SyntaxReader& bits) {
  if (bits.U(2, estimation_method) > 1) return;
  if (!bits.Flag(shape_complexity_estimation_disable)) {
    bits.Flags(opaque, transparent, intra_cae, inter_cae, no_update, upsampling);
  }
  if (!bits.Flag(texture_complexity_estimation_set_1_disable)) {
    bits.Flags(intra_blocks, inter_blocks, inter4v_blocks, not_coded_blocks);
  }
  bits.SkipBits(1);  // marker_bit
  if (!bits.Flag(texture_complexity_estimation_set_2_disable)) {
    bits.Flags(dct_coefs, dct_lines, vlc_symbols, vlc_bits);
  }
  if (!bits.Flag(motion_compensation_complexity_disable)) {
    bits.Flags(apm, npm, interpolateMcQ, forwBackMcQ, halfpel2, halfpel4);
  }
  bits.SkipBits(1);  // marker_bit
  if (estimation_method == 1 && !bits.Flag(version2_complexity_estimation_disable)) {
    bits.Flags(sadct, quarterpel);
  }
}

void MPEG4HdrVidObjLayer::ReadScalability(SyntaxReader& bits) {
  bits.Flag(hierarchy_type);
  bits.U(4, ref_layer_id);
  bits.Flag(ref_layer_sampling_direc);
  bits.U(5, hor_sampling_factor_n);
  bits.U(5, hor_sampling_factor_m);
  bits.U(5, vert_sampling_factor_n);
  bits.U(5, vert_sampling_factor_m);
  bits.Flag(enhancement_type);
  if (video_object_layer_shape == kShapeBinary && !hierarchy_type) {
    bits.Flags(use_ref_shape, use_ref_texture);
    ReadShapeSamplingFactors(bits);
  }
}

void MPEG4HdrVidObjLayer::ReadShapeSamplingFactors(SyntaxReader& bits) {
  bits.U(5, shape_hor_sampling_factor_n);
  bits.U(5, shape_hor_sampling_factor_m);
  bits.U(5, shape_vert_sampling_factor_n);
  bits.U(5, shape_vert_sampling_factor_m);
}

}  // namespace SPL_MPEG4
