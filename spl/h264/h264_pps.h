#pragma once

#include <cstdint>

#include "spl/h264/h264_nal_unit.h"

namespace SPL_H264 {

// The syntax elements of a picture parameter set. One that is absent is 0.
struct PictParSetFields {
  uint32_t pic_parameter_set_id = 0;
  uint32_t seq_parameter_set_id = 0;
  bool entropy_coding_mode_flag = false;
  bool bottom_field_pic_order_in_frame_present_flag = false;
  int32_t num_slice_groups_minus1 = 0;
  uint32_t slice_group_map_type = 0;
  bool slice_group_change_direction_flag = false;
  uint32_t slice_group_change_rate_minus1 = 0;
  uint32_t pic_size_in_map_units_minus1 = 0;
  uint32_t num_ref_idx_l0_default_active_minus1 = 0;
  uint32_t num_ref_idx_l1_default_active_minus1 = 0;
  bool weighted_pred_flag = false;
  uint8_t weighted_bipred_idc = 0;
  int32_t pic_init_qp_minus26 = 0;
  int32_t pic_init_qs_minus26 = 0;
  int32_t chroma_qp_index_offset = 0;
  bool deblocking_filter_control_present_flag = false;
  bool constrained_intra_pred_flag = false;
  bool redundant_pic_cnt_present_flag = false;
};

// A picture parameter set (H.264 7.3.2.2), as far as a slice header depends on it.
class H264HdrPictParSet : public NalUnitBase, public PictParSetFields {
 public:
  bool Parse(const uint8_t* unit, int32_t size);

 private:
  void ReadPicParameterSet(SPL::SyntaxReader& bits);
  void ReadSliceGroups(SPL::SyntaxReader& bits);
};

}  // namespace SPL_H264
