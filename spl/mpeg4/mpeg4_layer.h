#pragma once

#include <cstdint>

#include "spl/base_header.h"
#include "spl/syntax_reader.h"

namespace SPL_MPEG4 {

// Values of video_object_layer_shape.
inline constexpr uint8_t kShapeRectangular = 0;
inline constexpr uint8_t kShapeBinary = 1;
inline constexpr uint8_t kShapeBinaryOnly = 2;
inline constexpr uint8_t kShapeGrayscale = 3;

// Values of sprite_enable.
inline constexpr uint8_t kSpriteStatic = 1;
inline constexpr uint8_t kSpriteGmc = 2;

// The aspect_ratio_info that is followed by par_width and par_height.
inline constexpr uint8_t kExtendedPar = 15;

// The header of a VideoObjectLayer() (ISO/IEC 14496-2 6.2.3), start codes 00 00 01 20 to 2F. An
// element that is absent is 0, unless noted.
class MPEG4HdrVidObjLayer : public SPL::BaseHeaderSimple {
 public:
  // `visualObjectVerid`, when given, is the version of a layer that does not code its own.
  bool Parse(const uint8_t* unit, int32_t size, const uint8_t* visualObjectVerid = nullptr);

  // Gives every field its initial value as well.
  void Reset() override { *this = {}; }

  bool random_accessible_vol = false;
  uint8_t video_object_type_indication = 0;
  bool is_object_layer_identifier = false;
  uint8_t video_object_layer_verid = 0;
  uint8_t video_object_layer_priority = 0;
  uint8_t aspect_ratio_info = 0;
  uint8_t par_width = 0;
  uint8_t par_height = 0;

  bool vol_control_parameters = false;
  uint8_t chroma_format = 0;
  bool low_delay = false;
  bool vbv_parameters = false;
  uint16_t first_half_bit_rate = 0;
  uint16_t latter_half_bit_rate = 0;
  uint16_t first_half_vbv_buffer_size = 0;
  uint8_t latter_half_vbv_buffer_size = 0;
  uint16_t first_half_vbv_occupancy = 0;
  uint16_t latter_half_vbv_occupancy = 0;

  uint8_t video_object_layer_shape = 0;
  uint8_t video_object_layer_shape_extension = 0;
  uint16_t vop_time_increment_resolution = 0;
  uint32_t vopTimeIncrementBits = 0;  // the width of a time increment: 1 to 16, 32 for resolution 0
  bool fixed_vop_rate = false;
  uint32_t fixed_vop_time_increment = 0;
  uint32_t video_object_layer_width = 320;  // only a rectangular layer codes its size
  uint32_t video_object_layer_height = 240;
  bool interlaced = false;
  bool obmc_disable = false;

  uint8_t sprite_enable = 0;
  uint16_t sprite_width = 0;
  uint16_t sprite_height = 0;
  uint16_t sprite_left_coordinate = 0;
  uint16_t sprite_top_coordinate = 0;
  uint8_t no_of_sprite_warping_points = 0;
  uint8_t sprite_warping_accuracy = 0;
  bool sprite_brightness_change = false;
  bool low_latency_sprite_enable = false;

  bool sadct_disable = false;
  bool not_8_bit = false;
  uint8_t quant_precision = 0;
  uint8_t bits_per_pixel = 0;
  bool no_gray_quant_update = false;
  bool composition_method = false;
  bool linear_composition = false;
  bool quant_type = false;
  bool load_intra_quant_mat = false;
  bool load_nonintra_quant_mat = false;
  bool quarter_sample = false;

  bool complexity_estimation_disable = false;
  uint8_t estimation_method = 0;
  bool shape_complexity_estimation_disable = false;
  bool opaque = false;
  bool transparent = false;
  bool intra_cae = false;
  bool inter_cae = false;
  bool no_update = false;
  bool upsampling = false;
  bool texture_complexity_estimation_set_1_disable = false;
  bool intra_blocks = false;
  bool inter_blocks = false;
  bool inter4v_blocks = false;
  bool not_coded_blocks = false;
  bool texture_complexity_estimation_set_2_disable = false;
  bool dct_coefs = false;
  bool dct_lines = false;
  bool vlc_symbols = false;
  bool vlc_bits = false;
  bool motion_compensation_complexity_disable = false;
  bool apm = false;
  bool npm = false;
  bool interpolateMcQ = false;
  bool forwBackMcQ = false;
  bool halfpel2 = false;
  bool halfpel4 = false;
  bool version2_complexity_estimation_disable = false;
  bool sadct = false;
  bool quarterpel = false;

  bool resync_marker_disable = false;
  bool data_partitioned = false;
  bool reversible_vlc = false;
  bool newpred_enable = false;
  uint8_t requested_upstream_message_type = 0;
  bool newpred_segment_type = false;
  bool reduced_resolution_vop_enable = false;

  bool scalability = false;
  bool hierarchy_type = false;
  uint8_t ref_layer_id = 0;
  bool ref_layer_sampling_direc = false;
  uint8_t hor_sampling_factor_n = 0;
  uint8_t hor_sampling_factor_m = 0;
  uint8_t vert_sampling_factor_n = 0;
  uint8_t vert_sampling_factor_m = 0;
  bool enhancement_type = false;
  bool use_ref_shape = false;
  bool use_ref_texture = false;
  uint8_t shape_hor_sampling_factor_n = 0;
  uint8_t shape_hor_sampling_factor_m = 0;
  uint8_t shape_vert_sampling_factor_n = 0;
  uint8_t shape_vert_sampling_factor_m = 0;

  // Fine granularity scalable layers only.
  uint8_t fgsLayerType = 0;
  uint8_t fgsLayerPriority = 0;
  uint8_t fgsRefLayerId = 0;
  bool fgsWeightingEnable = false;
  bool fgsWeightingMatrixLoaded = false;
  bool fgstWeightingEnable = false;
  bool fgstWeightingMatrixLoaded = false;
  bool fgsTrailingFlag = false;

 private:
  bool IsVersion1() const { return video_object_layer_verid == 1; }

  // Those that return a bool give false for a layer that is invalid.
  bool ReadLayer(SPL::SyntaxReader& bits, uint8_t defaultVerid);
  bool ReadFgsLayer(SPL::SyntaxReader& bits);
  void ReadAspectRatio(SPL::SyntaxReader& bits);
  void ReadControlParameters(SPL::SyntaxReader& bits);
  void ReadVbvParameters(SPL::SyntaxReader& bits);
  bool ReadTiming(SPL::SyntaxReader& bits);
  bool ReadSize(SPL::SyntaxReader& bits);
  void ReadBinaryOnlyTools(SPL::SyntaxReader& bits);
  void ReadTextureTools(SPL::SyntaxReader& bits);
  void ReadSprite(SPL::SyntaxReader& bits);
  void ReadQuantMatrices(SPL::SyntaxReader& bits);
  void ReadComplexityEstimation(SPL::SyntaxReader& bits);
  void ReadScalability(SPL::SyntaxReader& bits);
  void ReadShapeSamplingFactors(SPL::SyntaxReader& bits);
};

}  // namespace SPL_MPEG4
