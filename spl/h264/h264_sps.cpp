#include "spl/h264/h264_sps.h"

#include <algorithm>
#include <span>

namespace SPL_H264 {

using SPL::Outcome;
using SPL::SyntaxReader;

namespace {

// The standard stops at 12; this is the most that keeps a field within 32 bits.
constexpr uint32_t kMaxLog2Minus4 = 28;

bool CodesChromaFormat(uint8_t profile) {
  constexpr std::array<uint8_t, 10> kProfiles = {100, 110, 122, 144, 244, 44, 83, 86, 118, 128};
  return std::ranges::find(kProfiles, profile) != kProfiles.end();
}

bool IsMultiview(uint8_t profile) { return profile == 118 || profile == 128; }

// The frame zig-zag scan (H.264 8.5.6, 8.5.7) as indices into a block stored column by column.
template <size_t kSide>
constexpr auto ZigZag() {
  std::array<uint8_t, kSide * kSide> scan{};
  size_t next = 0;
  for (size_t diagonal = 0; diagonal < 2 * kSide - 1; ++diagonal) {
    for (size_t step = 0; step <= diagonal; ++step) {
      const size_t row = diagonal % 2 != 0 ? step : diagonal - step;
      const size_t column = diagonal - row;
      if (row < kSide && column < kSide) scan[next++] = static_cast<uint8_t>(column * kSide + row);
    }
  }
  return scan;
}
constexpr auto kZigZag4x4 = ZigZag<4>();
constexpr auto kZigZag8x8 = ZigZag<8>();

// scaling_list(), 7.3.2.1.1.1. Returns useDefaultScalingMatrixFlag.
bool ReadScalingList(SyntaxReader& bits, std::span<const uint8_t> scan, std::span<uint16_t> list) {
  int64_t lastScale = 8;
  int64_t nextScale = 8;
  bool useDefault = false;
  for (const uint8_t k : scan) {
    if (nextScale != 0) {
      nextScale = (lastScale + bits.GetSE() + 256) % 256;
      useDefault = k == 0 && nextScale == 0;
    }
    list[k] = static_cast<uint16_t>(nextScale != 0 ? nextScale : lastScale);
    lastScale = list[k];
  }
  return useDefault;
}

// hrd_parameters(), E.1.2
bool ReadHrd(SyntaxReader& bits, HrdParameters& hrd) {
  const uint32_t cpb_cnt_minus1 = bits.GetUE();
  if (bits.overrun || cpb_cnt_minus1 >= HrdParameters::kMaxSchedules) return false;
  hrd.cpb_cnt_minus1 = cpb_cnt_minus1;
  bits.U(4, hrd.bit_rate_scale);
  bits.U(4, hrd.cpb_size_scale);
  for (uint32_t i = 0; i <= cpb_cnt_minus1; ++i) {
    bits.UE(hrd.bit_rate_value_minus1[i]);
    bits.UE(hrd.cpb_size_value_minus1[i]);
    bits.Flag(hrd.cbr_flag[i]);
  }
  bits.U(5, hrd.initial_cpb_removal_delay_length_minus1);
  bits.U(5, hrd.cpb_removal_delay_length_minus1);
  bits.U(5, hrd.dpb_output_delay_length_minus1);
  bits.U(5, hrd.time_offset_length);
  return true;
}

}  // namespace

bool H264HdrSeqParSet::Parse(const uint8_t* unit, int32_t size) {
  const Outcome header = ReadNalHeader(unit, size, {expectedNalUnitType});
  if (header != Outcome::kValid) return Conclude(header);
  static_cast<SeqParSetFields&>(*this) = {};
  SyntaxReader bits = Payload(unit, size);
  return Conclude(ReadSeqParameterSetData(bits) ? bits.Accept() : bits.Reject());
}

uint32_t H264HdrSeqParSet::FrameWidth() const { return (pic_width_in_mbs_minus1 + 1) * 16; }

uint32_t H264HdrSeqParSet::FrameHeight() const {
  const uint32_t mapUnitsPerColumn = pic_height_in_map_units_minus1 + 1;
  return mapUnitsPerColumn * 16 * (frame_mbs_only_flag ? 1 : 2);
}

// The offsets count chroma samples, and in a sequence of fields the rows of one field, so that
// CropUnitX and CropUnitY (7.4.2.1.1) are the luma samples per offset. A stream without chroma
// (ChromaArrayType 0: monochrome, or colour planes coded apart, each like a monochrome picture)
// counts luma samples.
VisibleArea H264HdrSeqParSet::GetVisibleArea() const {
  const uint32_t width = FrameWidth();
  const uint32_t height = FrameHeight();
  if (!frame_cropping_flag) return {0, 0, width, height};

  const bool hasChroma = chroma_format_idc != 0 && !separate_colour_plane_flag;
  const uint64_t unitX = hasChroma && chroma_format_idc != 3 ? 2 : 1;  // 4:2:0 and 4:2:2
  const uint64_t unitY =
      (hasChroma && chroma_format_idc == 1 ? 2 : 1) * (frame_mbs_only_flag ? 1 : 2);
  // In 64 bits, where neither the products nor their sums can wrap.
  const uint64_t left = unitX * frame_crop_left_offset;
  const uint64_t right = unitX * frame_crop_right_offset;
  const uint64_t top = unitY * frame_crop_top_offset;
  const uint64_t bottom = unitY * frame_crop_bottom_offset;
  if (left + right >= width || top + bottom >= height) return {0, 0, width, height};
  return {static_cast<uint32_t>(left), static_cast<uint32_t>(top),
          static_cast<uint32_t>(width - right), static_cast<uint32_t>(height - bottom)};
}

uint32_t H264HdrSeqParSet::FrameNumBits() const {
  return std::min(log2_max_frame_num_minus4, kMaxLog2Minus4) + 4;
}

uint32_t H264HdrSeqParSet::PicOrderCntLsbBits() const {
  return std::min(log2_max_pic_order_cnt_lsb_minus4, kMaxLog2Minus4) + 4;
}

// seq_parameter_set_data(), 7.3.2.1.1
bool H264HdrSeqParSet::ReadSeqParameterSetData(SyntaxReader& bits) {
  bits.U(8, profile_idc);
  bits.Flags(constraint_set0_flag, constraint_set1_flag, constraint_set2_flag, constraint_set3_flag,
             constraint_set4_flag, constraint_set5_flag);
  if (bits.U(2, reserved_zero_2bits) != 0) return false;
  bits.U(8, level_idc);
  if (bits.UE(seq_parameter_set_id) >= 32) return false;
  chroma_format_idc = 1;
  if (CodesChromaFormat(profile_idc) && !ReadChromaFormat(bits)) return false;
  log2_max_frame_num_minus4 = std::min(bits.GetUE(), kMaxLog2Minus4);
  if (!ReadPicOrderCnt(bits)) return false;
  bits.UE(max_num_ref_frames);
  bits.Flag(gaps_in_frame_num_value_allowed_flag);
  ReadFrameSize(bits);
  if (bits.Flag(vui_parameters_present_flag) && !ReadVui(bits)) return false;
  return !IsMultiview(profile_idc) || ReadMvcExtension(bits);
}

bool H264HdrSeqParSet::ReadChromaFormat(SyntaxReader& bits) {
  if (bits.UE(chroma_format_idc) == 3) bits.Flag(separate_colour_plane_flag);
  bits.UE(bit_depth_luma_minus8);
  bits.UE(bit_depth_chroma_minus8);
  bits.Flags(qpprime_y_zero_transform_bypass_flag, seq_scaling_matrix_present_flag);
  if (chroma_format_idc > 3 || bit_depth_luma_minus8 > 4 || bit_depth_chroma_minus8 > 4) {
    return false;
  }
  if (seq_scaling_matrix_present_flag) ReadScalingMatrix(bits);
  return true;
}

void H264HdrSeqParSet::ReadScalingMatrix(SyntaxReader& bits) {
  const size_t lists = chroma_format_idc == 3 ? 12 : 8;
  for (size_t i = 0; i < lists; ++i) {
    if (!bits.Flag(seq_scaling_list_present_flag[i])) continue;
    if (i < 6) {
      UseDefaultScalingMatrix4x4Flag[i] = ReadScalingList(bits, kZigZag4x4, ScalingList4x4[i]);
    } else {
      UseDefaultScalingMatrix8x8Flag[i - 6] =
          ReadScalingList(bits, kZigZag8x8, ScalingList8x8[i - 6]);
    }
  }
}

bool H264HdrSeqParSet::ReadPicOrderCnt(SyntaxReader& bits) {
  bits.UE(pic_order_cnt_type);
  if (pic_order_cnt_type == 0) {
    bits.UE(log2_max_pic_order_cnt_lsb_minus4);
  } else if (pic_order_cnt_type == 1) {
    bits.Flag(delta_pic_order_always_zero_flag);
    bits.SE(offset_for_non_ref_pic);
    bits.SE(offset_for_top_to_bottom_field);
    bits.UE(num_ref_frames_in_pic_order_cnt_cycle);
    // A count with its top bit set stands for no entries.
    const size_t count = num_ref_frames_in_pic_order_cnt_cycle <= INT32_MAX
                             ? num_ref_frames_in_pic_order_cnt_cycle
                             : 0;
    const size_t stored = std::min(count, offset_for_ref_frame.size());
    for (size_t i = 0; i < stored; ++i) bits.SE(offset_for_ref_frame[i]);
    bits.SkipCodes(count - stored);
  }
  return pic_order_cnt_type <= 2;
}

void H264HdrSeqParSet::ReadFrameSize(SyntaxReader& bits) {
  bits.UE(pic_width_in_mbs_minus1);
  bits.UE(pic_height_in_map_units_minus1);
  if (!bits.Flag(frame_mbs_only_flag)) bits.Flag(mb_adaptive_frame_field_flag);
  bits.Flag(direct_8x8_inference_flag);
  if (bits.Flag(frame_cropping_flag)) {
    bits.UE(frame_crop_left_offset);
    bits.UE(frame_crop_right_offset);
    bits.UE(frame_crop_top_offset);
    bits.UE(frame_crop_bottom_offset);
  }
}

// vui_parameters(), E.1.1
bool H264HdrSeqParSet::ReadVui(SyntaxReader& bits) {
  if (bits.Flag(aspect_ratio_info_present_flag) && bits.U(8, aspect_ratio_idc) == kExtendedSar) {
    bits.U(16, sar_width);
    bits.U(16, sar_height);
  }
  if (bits.Flag(overscan_info_present_flag)) bits.Flag(overscan_appropriate_flag);
  if (bits.Flag(video_signal_type_present_flag)) ReadVideoSignalType(bits);
  if (bits.Flag(chroma_loc_info_present_flag)) {
    bits.UE(chroma_sample_loc_type_top_field);
    bits.UE(chroma_sample_loc_type_bottom_field);
  }
  if (bits.Flag(timing_info_present_flag)) {
    bits.U(32, num_units_in_tick);
    bits.U(32, time_scale);
    bits.Flag(fixed_frame_rate_flag);
  }
  if (bits.Flag(nal_hrd_parameters_present_flag) && !ReadHrd(bits, nalHrd)) return false;
  if (bits.Flag(vcl_hrd_parameters_present_flag) && !ReadHrd(bits, vclHrd)) return false;
  if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag) {
    bits.Flag(low_delay_hrd_flag);
  }
  bits.Flag(pic_struct_present_flag);
  if (bits.Flag(bitstream_restriction_flag)) ReadBitstreamRestriction(bits);
  return true;
}

void H264HdrSeqParSet::ReadVideoSignalType(SyntaxReader& bits) {
  bits.U(3, video_format);
  bits.Flag(video_full_range_flag);
  if (bits.Flag(colour_description_present_flag)) {
    bits.U(8, colour_primaries);
    bits.U(8, transfer_characteristics);
    bits.U(8, matrix_coefficients);
  }
}

void H264HdrSeqParSet::ReadBitstreamRestriction(SyntaxReader& bits) {
  bits.Flag(motion_vectors_over_pic_boundaries_flag);
  bits.UE(max_bytes_per_pic_denom);
  bits.UE(max_bits_per_mb_denom);
  bits.UE(log2_max_mv_length_horizontal);
  bits.UE(log2_max_mv_length_vertical);
  bits.UE(max_num_reorder_frames);
  bits.UE(max_dec_frame_buffering);
}

// bit_equal_to_one of 7.3.2.1.3 and the start of seq_parameter_set_mvc_extension(), H.7.3.2.1.4
bool H264HdrSeqParSet::ReadMvcExtension(SyntaxReader& bits) {
  if (!bits.Marker()) return false;
  bits.UE(num_views_minus1);
  return true;
}

}  // namespace SPL_H264
