#include "spl/h264/h264_slice.h"

namespace SPL_H264 {

using SPL::Outcome;
using SPL::SyntaxReader;

namespace {

constexpr uint32_t kMaxSliceType = 10;

// A list goes on only while there is room for an entry and the rest of the header.
bool HasRoomForEntry(const SyntaxReader& bits) { return bits.BitsLeft() >= 4; }

// The weights and offsets of one reference picture.
void SkipWeights(SyntaxReader& bits, bool chroma) {
  if (bits.GetBit() != 0) bits.SkipCodes(2);
  if (chroma && bits.GetBit() != 0) bits.SkipCodes(4);
}

}  // namespace

bool H264HdrSlice::ParseWithParameterSets(const uint8_t* unit, int32_t size,
                                          const H264HdrSeqParSet& sps,
                                          const H264HdrPictParSet& pps) {
  if (!sps.IsValid() || !pps.IsValid()) return Conclude(Outcome::kInvalid);
  const Outcome header = ReadNalHeader(unit, size, {kNalSlice, kNalIdrSlice, kNalSliceExtension});
  if (header != Outcome::kValid) return Conclude(header);
  static_cast<SliceFields&>(*this) = {};
  SyntaxReader bits = Payload(unit, size);
  if (nal_unit_type == kNalSliceExtension && !ReadNalHeaderExtension(bits)) {
    return Conclude(Outcome::kInvalid);
  }
  return Conclude(ReadSliceHeader(bits, sps, pps));
}

// nal_unit_header_mvc_extension(), H.7.3.1.1. False for the scalable form, which is not handled.
bool H264HdrSlice::ReadNalHeaderExtension(SyntaxReader& bits) {
  if (bits.Flag(svc_extension_flag)) return false;
  bits.Flag(non_idr_flag);
  bits.SkipBits(6);  // priority_id
  bits.U(10, view_id);
  bits.SkipBits(6);  // temporal_id, anchor_pic_flag, inter_view_flag, reserved_one_bit
  return true;
}

// slice_header(), 7.3.3
Outcome H264HdrSlice::ReadSliceHeader(SyntaxReader& bits, const H264HdrSeqParSet& sps,
                                      const H264HdrPictParSet& pps) {
  bits.UE(first_mb_in_slice);
  if (bits.UE(slice_type) > kMaxSliceType) return bits.Reject();
  if (bits.UE(pic_parameter_set_id) != pps.pic_parameter_set_id ||
      pps.seq_parameter_set_id != sps.seq_parameter_set_id) {
    return bits.Reject();
  }
  if (sps.separate_colour_plane_flag) bits.U(2, colour_plane_id);
  ReadPictureIdentity(bits, sps, pps);
  if (pps.redundant_pic_cnt_present_flag) bits.UE(redundant_pic_cnt);
  if (Is(kB)) bits.Flag(direct_spatial_mv_pred_flag);
  ReadActiveReferences(bits, pps);

  const bool weighted =
      Is(kB) ? pps.weighted_bipred_idc == 1 : pps.weighted_pred_flag && (Is(kP) || Is(kSp));
  if ((!IsIntra() && !ReadRefPicListModification(bits, ref_pic_list_modification_flag_l0)) ||
      (Is(kB) && !ReadRefPicListModification(bits, ref_pic_list_modification_flag_l1)) ||
      (weighted && !ReadPredWeightTable(bits, sps)) ||
      (nal_ref_idc != 0 && !ReadDecRefPicMarking(bits))) {
    return Outcome::kNeedsMoreData;
  }

  if (pps.entropy_coding_mode_flag && !IsIntra()) bits.UE(cabac_init_idc);
  bits.SE(slice_qp_delta);
  if (Is(kSp)) bits.Flag(sp_for_switch_flag);
  if (Is(kSp) || Is(kSi)) bits.SE(slice_qs_delta);
  if (pps.deblocking_filter_control_present_flag) ReadDeblocking(bits);
  return bits.Accept();
}

// From frame_num to the order counts: the elements that all slices of a picture share.
void H264HdrSlice::ReadPictureIdentity(SyntaxReader& bits, const H264HdrSeqParSet& sps,
                                       const H264HdrPictParSet& pps) {
  bits.U(sps.FrameNumBits(), frame_num);
  if (!sps.frame_mbs_only_flag && bits.Flag(field_pic_flag)) bits.Flag(bottom_field_flag);
  if (IsIdr()) bits.UE(idr_pic_id);
  const bool codesBottom = pps.bottom_field_pic_order_in_frame_present_flag && !field_pic_flag;
  if (sps.pic_order_cnt_type == 0) {
    bits.U(sps.PicOrderCntLsbBits(), pic_order_cnt_lsb);
    if (codesBottom) bits.SE(delta_pic_order_cnt_bottom);
  } else if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
    bits.SE(delta_pic_order_cnt[0]);
    if (codesBottom) bits.SE(delta_pic_order_cnt[1]);
  }
}

void H264HdrSlice::ReadActiveReferences(SyntaxReader& bits, const H264HdrPictParSet& pps) {
  num_ref_idx_l0_active_minus1 = pps.num_ref_idx_l0_default_active_minus1;
  num_ref_idx_l1_active_minus1 = pps.num_ref_idx_l1_default_active_minus1;
  if ((Is(kP) || Is(kSp) || Is(kB)) && bits.Flag(num_ref_idx_active_override_flag)) {
    bits.UE(num_ref_idx_l0_active_minus1);
    if (Is(kB)) bits.UE(num_ref_idx_l1_active_minus1);
  }
}

// One list of ref_pic_list_modification(), 7.3.3.1, or of its multiview form, H.7.3.3.1.1
bool H264HdrSlice::ReadRefPicListModification(SyntaxReader& bits, bool& flag) {
  if (!bits.Flag(flag)) return true;
  while (HasRoomForEntry(bits)) {
    switch (bits.UE(modification_of_pic_nums_idc)) {
      case 0:
      case 1: bits.UE(abs_diff_pic_num_minus1); break;
      case 2: bits.UE(long_term_pic_num); break;
      case 3: return true;
      case 4:
      case 5:
        if (nal_unit_type == kNalSliceExtension) bits.SkipCodes(1);  // abs_diff_view_idx_minus1
        break;
      default: break;
    }
  }
  return false;
}

// pred_weight_table(), 7.3.3.2
bool H264HdrSlice::ReadPredWeightTable(SyntaxReader& bits, const H264HdrSeqParSet& sps) {
  const bool chroma = sps.chroma_format_idc != 0 && !sps.separate_colour_plane_flag;
  bits.UE(luma_log2_weight_denom);
  if (chroma) bits.UE(chroma_log2_weight_denom);
  for (uint64_t i = 0; i <= num_ref_idx_l0_active_minus1; ++i) {
    if (!HasRoomForEntry(bits)) return false;
    SkipWeights(bits, chroma);
  }
  if (!Is(kB)) return true;
  if (!HasRoomForEntry(bits)) return false;
  for (uint64_t i = 0; i <= num_ref_idx_l1_active_minus1 && !bits.overrun; ++i) {
    SkipWeights(bits, chroma);
  }
  return !bits.overrun;
}

// dec_ref_pic_marking(), 7.3.3.3
bool H264HdrSlice::ReadDecRefPicMarking(SyntaxReader& bits) {
  if (IsIdr()) {
    bits.Flags(no_output_of_prior_pics_flag, long_term_reference_flag);
    return true;
  }
  if (!bits.Flag(adaptive_ref_pic_marking_mode_flag)) return true;
  constexpr std::array<uint8_t, 7> kOperands = {0, 1, 1, 2, 1, 0, 1};  // by operation
  while (HasRoomForEntry(bits)) {
    const uint32_t operation = bits.GetUE();
    if (operation == 0) return true;
    if (operation == 5) hasMmco5 = true;
    if (operation < kOperands.size()) bits.SkipCodes(kOperands[operation]);
  }
  return false;
}

void H264HdrSlice::ReadDeblocking(SyntaxReader& bits) {
  if (bits.UE(disable_deblocking_filter_idc) == 1) return;
  bits.SE(slice_alpha_c0_offset_div2);
  bits.SE(slice_beta_offset_div2);
}

}  // namespace SPL_H264
