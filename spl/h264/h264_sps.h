#pragma once

#include <array>
#include <cstdint>

#include "spl/h264/h264_nal_unit.h"

namespace SPL_H264 {

// The aspect_ratio_idc that is followed by sar_width and sar_height.
inline constexpr uint32_t kExtendedSar = 255;

// hrd_parameters(), H.264 E.1.2.
struct HrdParameters {
  static constexpr uint32_t kMaxSchedules = 32;

  uint32_t cpb_cnt_minus1 = 0;
  uint32_t bit_rate_scale = 0;
  uint32_t cpb_size_scale = 0;
  std::array<uint32_t, kMaxSchedules> bit_rate_value_minus1{};
  std::array<uint32_t, kMaxSchedules> cpb_size_value_minus1{};
  std::array<bool, kMaxSchedules> cbr_flag{};
  uint32_t initial_cpb_removal_delay_length_minus1 = 0;
  uint32_t cpb_removal_delay_length_minus1 = 0;
  uint32_t dpb_output_delay_length_minus1 = 0;
  uint32_t time_offset_length = 0;
};

// The syntax elements of a sequence parameter set. One that is absent is 0, unless noted.
struct SeqParSetFields {
  uint8_t profile_idc = 0;
  bool constraint_set0_flag = false;
  bool constraint_set1_flag = false;
  bool constraint_set2_flag = false;
  bool constraint_set3_flag = false;
  bool constraint_set4_flag = false;
  bool constraint_set5_flag = false;
  uint8_t reserved_zero_2bits = 0;
  uint8_t level_idc = 0;
  uint32_t seq_parameter_set_id = 0;

  uint32_t chroma_format_idc = 0;  // 1 in the profiles that do not code it
  bool separate_colour_plane_flag = false;
  uint32_t bit_depth_luma_minus8 = 0;
  uint32_t bit_depth_chroma_minus8 = 0;
  bool qpprime_y_zero_transform_bypass_flag = false;
  bool seq_scaling_matrix_present_flag = false;
  std::array<bool, 12> seq_scaling_list_present_flag{};
  std::array<std::array<uint16_t, 16>, 6> ScalingList4x4{};  // column by column
  std::array<std::array<uint16_t, 64>, 6> ScalingList8x8{};  // column by column
  std::array<bool, 6> UseDefaultScalingMatrix4x4Flag{};
  std::array<bool, 6> UseDefaultScalingMatrix8x8Flag{};

  uint32_t log2_max_frame_num_minus4 = 0;  // a value above 28 is stored as 28
  uint32_t pic_order_cnt_type = 0;
  uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
  bool delta_pic_order_always_zero_flag = false;
  int32_t offset_for_non_ref_pic = 0;
  int32_t offset_for_top_to_bottom_field = 0;
  uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
  std::array<int32_t, 128> offset_for_ref_frame{};  // the rest of a longer cycle is dropped

  uint32_t max_num_ref_frames = 0;
  bool gaps_in_frame_num_value_allowed_flag = false;
  uint32_t pic_width_in_mbs_minus1 = 0;
  uint32_t pic_height_in_map_units_minus1 = 0;
  bool frame_mbs_only_flag = false;
  bool mb_adaptive_frame_field_flag = false;
  bool direct_8x8_inference_flag = false;
  bool frame_cropping_flag = false;
  uint32_t frame_crop_left_offset = 0;
  uint32_t frame_crop_right_offset = 0;
  uint32_t frame_crop_top_offset = 0;
  uint32_t frame_crop_bottom_offset = 0;

  bool vui_parameters_present_flag = false;
  bool aspect_ratio_info_present_flag = false;
  uint32_t aspect_ratio_idc = 0;
  uint32_t sar_width = 0;
  uint32_t sar_height = 0;
  bool overscan_info_present_flag = false;
  bool overscan_appropriate_flag = false;
  bool video_signal_type_present_flag = false;
  uint32_t video_format = 0;
  bool video_full_range_flag = false;
  bool colour_description_present_flag = false;
  uint32_t colour_primaries = 0;
  uint32_t transfer_characteristics = 0;
  uint32_t matrix_coefficients = 0;
  bool chroma_loc_info_present_flag = false;
  uint32_t chroma_sample_loc_type_top_field = 0;
  uint32_t chroma_sample_loc_type_bottom_field = 0;
  bool timing_info_present_flag = false;
  uint32_t num_units_in_tick = 0;
  uint32_t time_scale = 0;
  bool fixed_frame_rate_flag = false;
  bool nal_hrd_parameters_present_flag = false;
  HrdParameters nalHrd;
  bool vcl_hrd_parameters_present_flag = false;
  HrdParameters vclHrd;
  bool low_delay_hrd_flag = false;
  bool pic_struct_present_flag = false;
  bool bitstream_restriction_flag = false;
  bool motion_vectors_over_pic_boundaries_flag = false;
  uint32_t max_bytes_per_pic_denom = 0;
  uint32_t max_bits_per_mb_denom = 0;
  uint32_t log2_max_mv_length_horizontal = 0;
  uint32_t log2_max_mv_length_vertical = 0;
  uint32_t max_num_reorder_frames = 0;
  uint32_t max_dec_frame_buffering = 0;

  uint32_t num_views_minus1 = 0;  // multiview profiles only
};

// The part of a decoded frame that is meant to be shown, in luma samples: from `left` and `top` up
// to, but not including, `right` and `bottom`.
struct VisibleArea {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
};

// A sequence parameter set (H.264 7.3.2.1) with its scaling lists, VUI and HRD parameters.
class H264HdrSeqParSet : public NalUnitBase, public SeqParSetFields {
 public:
  bool Parse(const uint8_t* unit, int32_t size);

  // The decoded frame in luma samples; in a sequence of fields, both fields together.
  uint32_t FrameWidth() const;
  uint32_t FrameHeight() const;

  // The frame as its cropping offsets leave it (7.4.2.1.1). Offsets that would leave no column or
  // no row, which the standard does not allow, are ignored: the whole frame is then visible.
  VisibleArea GetVisibleArea() const;

  // The widths of frame_num and pic_order_cnt_lsb in a slice header: 4 to 32 bits.
  uint32_t FrameNumBits() const;
  uint32_t PicOrderCntLsbBits() const;

  uint32_t expectedNalUnitType = kNalSequenceParameterSet;

 private:
  // Those that return a bool give false for a value out of range.
  bool ReadSeqParameterSetData(SPL::SyntaxReader& bits);
  bool ReadChromaFormat(SPL::SyntaxReader& bits);
  void ReadScalingMatrix(SPL::SyntaxReader& bits);
  bool ReadPicOrderCnt(SPL::SyntaxReader& bits);
  void ReadFrameSize(SPL::SyntaxReader& bits);
  bool ReadVui(SPL::SyntaxReader& bits);
  void ReadVideoSignalType(SPL::SyntaxReader& bits);
  void ReadBitstreamRestriction(SPL::SyntaxReader& bits);
  bool ReadMvcExtension(SPL::SyntaxReader& bits);
};

}  // namespace SPL_H264
