#include "spl/mpeg2/ves_picture.h"

#include "spl/base_parser.h"

namespace SPL_VES {

using SPL::Outcome;
using SPL::SyntaxReader;

bool VESPictureCodingExt::Parse(const uint8_t* unit, int32_t size) {
  if (size < 8) return Conclude(Outcome::kNeedsMoreData);
  if (!SPL::IsStartCodePrefix(unit) || unit[3] != 0xB5) return Conclude(Outcome::kInvalid);
  SyntaxReader bits(unit + 4, size - 4);
  if (bits.GetBits(4) != 8) return Conclude(Outcome::kInvalid);  // extension_start_code_identifier
  ReadPictureCodingExtension(bits);
  return Conclude(bits.Accept());
}

void VESPictureCodingExt::ReadPictureCodingExtension(SyntaxReader& bits) {
  bits.U(4, f_code_0_0);
  bits.U(4, f_code_0_1);
  bits.U(4, f_code_1_0);
  bits.U(4, f_code_1_1);
  bits.U(2, intra_dc_precision);
  bits.U(2, picture_structure);
  bits.Flags(top_field_first, frame_pred_frame_dct, concealment_motion_vectors, q_scale_type,
             intra_vlc_format, alternate_scan, repeat_first_field, chroma_420_type,
             progressive_frame);
  if (bits.Flag(composite_display_flag)) {
    bits.Flag(v_axis);
    bits.U(3, field_sequence);
    bits.Flag(subcarrier);
    bits.U(7, burst_amplitude);
    bits.U(8, subcarrier_phase);
  }
}

}  // namespace SPL_VES
