#pragma once

#include <array>
#include <cstdint>

#include "spl/h264/h264_nal_unit.h"
#include "spl/h264/h264_pps.h"
#include "spl/h264/h264_sps.h"

namespace SPL_H264 {

// The syntax elements of a slice header. One that is absent is 0, unless noted.
struct SliceFields {
  // From the NAL unit header extension of type 20.
  bool svc_extension_flag = false;
  bool non_idr_flag = false;
  uint16_t view_id = 0xFFFF;

  uint32_t first_mb_in_slice = 0;
  uint32_t slice_type = 0;
  uint32_t pic_parameter_set_id = 0;
  uint8_t colour_plane_id = 0;
  uint32_t frame_num = 0;
  bool field_pic_flag = false;
  bool bottom_field_flag = false;
  uint32_t idr_pic_id = 0;
  uint32_t pic_order_cnt_lsb = 0;
  int32_t delta_pic_order_cnt_bottom = 0;
  std::array<int32_t, 2> delta_pic_order_cnt{};
  uint32_t redundant_pic_cnt = 0;
  bool direct_spatial_mv_pred_flag = false;
  bool num_ref_idx_active_override_flag = false;
  uint32_t num_ref_idx_l0_active_minus1 = 0;  // by default those of the picture parameter set
  uint32_t num_ref_idx_l1_active_minus1 = 0;

  bool ref_pic_list_modification_flag_l0 = false;
  bool ref_pic_list_modification_flag_l1 = false;
  uint32_t modification_of_pic_nums_idc = 0;  // these three: the last one read, of either list
  uint8_t abs_diff_pic_num_minus1 = 0;
  uint8_t long_term_pic_num = 0;

  uint8_t luma_log2_weight_denom = 0;
  uint8_t chroma_log2_weight_denom = 0;

  bool no_output_of_prior_pics_flag = false;
  bool long_term_reference_flag = false;
  bool adaptive_ref_pic_marking_mode_flag = false;
  bool hasMmco5 = false;  // the marking holds a memory_management_control_operation 5

  uint32_t cabac_init_idc = 0;
  int32_t slice_qp_delta = 0;
  bool sp_for_switch_flag = false;
  int8_t slice_qs_delta = 0;
  uint32_t disable_deblocking_filter_idc = 0;
  int32_t slice_alpha_c0_offset_div2 = 0;
  int32_t slice_beta_offset_div2 = 0;
};

// The header of a coded slice (H.264 7.3.3; NAL unit types 1, 5 and 20), as far as the deblocking
// fields.
class H264HdrSlice : public NalUnitBase, public SliceFields {
 public:
  // Invalid unless both sets are valid and are the ones that the slice refers to.
  bool ParseWithParameterSets(const uint8_t* unit, int32_t size, const H264HdrSeqParSet& sps,
                              const H264HdrPictParSet& pps);

  // Always invalid: a slice cannot be read without its parameter sets.
  bool Parse(const uint8_t* /*unit*/, int32_t /*size*/) { return Conclude(SPL::Outcome::kInvalid); }

  bool IsIdr() const {
    return nal_unit_type == kNalIdrSlice || (nal_unit_type == kNalSliceExtension && !non_idr_flag);
  }

 private:
  // The slice types of Table 7-6, each of which has two values.
  enum Type : uint32_t { kP, kB, kI, kSp, kSi };
  bool Is(Type type) const { return slice_type == type || slice_type == type + 5; }
  bool IsIntra() const { return Is(kI) || Is(kSi); }

  bool ReadNalHeaderExtension(SPL::SyntaxReader& bits);
  SPL::Outcome ReadSliceHeader(SPL::SyntaxReader& bits, const H264HdrSeqParSet& sps,
                               const H264HdrPictParSet& pps);
  void ReadPictureIdentity(SPL::SyntaxReader& bits, const H264HdrSeqParSet& sps,
                           const H264HdrPictParSet& pps);
  void ReadActiveReferences(SPL::SyntaxReader& bits, const H264HdrPictParSet& pps);
  void ReadDeblocking(SPL::SyntaxReader& bits);

  // These give false when the data ends inside one of their lists.
  bool ReadRefPicListModification(SPL::SyntaxReader& bits, bool& flag);
  bool ReadPredWeightTable(SPL::SyntaxReader& bits, const H264HdrSeqParSet& sps);
  bool ReadDecRefPicMarking(SPL::SyntaxReader& bits);
};

}  // namespace SPL_H264
