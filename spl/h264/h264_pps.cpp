#include "spl/h264/h264_pps.h"

#include <bit>

namespace SPL_H264 {

using SPL::Outcome;
using SPL::SyntaxReader;

bool H264HdrPictParSet::Parse(const uint8_t* unit, int32_t size) {
  const Outcome header = ReadNalHeader(unit, size, {kNalPictureParameterSet});
  if (header != Outcome::kValid) return Conclude(header);
  static_cast<PictParSetFields&>(*this) = {};
  SyntaxReader bits = Payload(unit, size);
  ReadPicParameterSet(bits);
  return Conclude(bits.Accept());
}

// pic_parameter_set_rbsp(), 7.3.2.2
void H264HdrPictParSet::ReadPicParameterSet(SyntaxReader& bits) {
  bits.UE(pic_parameter_set_id);
  bits.UE(seq_parameter_set_id);
  bits.Flags(entropy_coding_mode_flag, bottom_field_pic_order_in_frame_present_flag);
  if (bits.UE(num_slice_groups_minus1) > 0) ReadSliceGroups(bits);
  bits.UE(num_ref_idx_l0_default_active_minus1);
  bits.UE(num_ref_idx_l1_default_active_minus1);
  bits.Flag(weighted_pred_flag);
  bits.U(2, weighted_bipred_idc);
  bits.SE(pic_init_qp_minus26);
  bits.SE(pic_init_qs_minus26);
  bits.SE(chroma_qp_index_offset);
  bits.Flags(deblocking_filter_control_present_flag, constrained_intra_pred_flag,
             redundant_pic_cnt_present_flag);
}

void H264HdrPictParSet::ReadSliceGroups(SyntaxReader& bits) {
  const auto lastGroup = static_cast<uint64_t>(num_slice_groups_minus1);
  switch (bits.UE(slice_group_map_type)) {
    case 0:
      bits.SkipCodes(lastGroup + 1);  // run_length_minus1
      break;
    case 2:
      bits.SkipCodes(2 * lastGroup);  // top_left, bottom_right
      break;
    case 3:
    case 4:
    case 5:
      bits.Flag(slice_group_change_direction_flag);
      bits.UE(slice_group_change_rate_minus1);
      break;
    case 6:
      bits.UE(pic_size_in_map_units_minus1);
      for (uint64_t i = 0; i <= pic_size_in_map_units_minus1 && !bits.overrun; ++i) {
        bits.SkipBits(static_cast<uint32_t>(std::bit_width(lastGroup)));  // slice_group_id
      }
      break;
    default: break;
  }
}

}  // namespace SPL_H264
