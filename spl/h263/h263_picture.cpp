#include "spl/h263/h263_picture.h"

#include <array>

namespace SPL_H263 {

using SPL::Outcome;
using SPL::SyntaxReader;

namespace {

constexpr uint32_t kPictureStartCode = 0b0000'0000'0000'0000'1000'00;
constexpr uint8_t kCustomFormat = 6;   // a source format of PLUSPTYPE only
constexpr uint8_t kExtendedPtype = 7;  // the source format that announces PLUSPTYPE
constexpr uint8_t kExtendedPar = 15;

// By source format: none, sub-QCIF, QCIF, CIF, 4CIF, 16CIF.
constexpr std::array<std::pair<int32_t, int32_t>, 6> kStandardSizes = {
    {{0, 0}, {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}}};

}  // namespace

bool H263HdrPicture::Parse(const uint8_t* unit, int32_t size) {
  SyntaxReader bits(unit, size);
  if (bits.GetBits(22) != kPictureStartCode) return Conclude(bits.Reject());
  if (size < 5) return Conclude(Outcome::kNeedsMoreData);
  return Conclude(ReadPictureLayer(bits) ? bits.Accept() : bits.Reject());
}

// Whether PLUSPTYPE is there with its optional part, OPPTYPE.
bool H263HdrPicture::HasOptionalPart() const {
  return source_format == kExtendedPtype && ufep == 1;
}

std::pair<int32_t, int32_t> H263HdrPicture::LumaSize() const {
  if (HasOptionalPart() && extended_source_format == kCustomFormat) {
    return {(picture_width_indication + 1) * 4, picture_height_indication * 4};
  }
  const uint8_t format = HasOptionalPart() ? extended_source_format : source_format;
  return kStandardSizes[format < kStandardSizes.size() ? format : 0];
}

// 5.1
bool H263HdrPicture::ReadPictureLayer(SyntaxReader& bits) {
  bits.U(8, temporal_reference);
  if (!ReadPtype(bits)) return false;
  if (source_format != kExtendedPtype) {
    bits.SkipBits(5);  // PQUANT
  } else if (!ReadPlusPtype(bits)) {
    return false;
  }
  if (bits.GetBit() != 0) bits.SkipBits(2);  // CPM, PSBI
  if (!HasOptionalPart()) return true;
  if (extended_source_format == kCustomFormat && !ReadCustomFormat(bits)) return false;
  if (custom_pcf) {  // CPCFC, 5.1.7
    bits.U(1, clock_conversion_code);
    bits.U(7, clock_divisor);
  }
  return true;
}

// 5.1.3
bool H263HdrPicture::ReadPtype(SyntaxReader& bits) {
  if (bits.GetBits(2) != 0b10) return false;
  bits.Flags(split_screen_indicator, document_camera_indicator, full_picture_freeze_release);
  bits.U(3, source_format);
  if (source_format == 0 || source_format == kCustomFormat) return false;
  if (source_format == kExtendedPtype) return true;
  pictureType = bits.U(1, picture_coding_type) + 1u;
  bits.Flags(unrestricted_motion_vector, syntax_based_arithmetic_coding, advanced_prediction,
             pb_frames);
  return true;
}

// 5.1.4
bool H263HdrPicture::ReadPlusPtype(SyntaxReader& bits) {
  bits.U(3, ufep);
  if (HasOptionalPart()) {
    bits.U(3, extended_source_format);
    bits.Flags(custom_pcf, umv_mode, sac_mode, ap_mode, aic_mode, df_mode, ss_mode, rps_mode,
               isd_mode, aiv_mode, mq_mode);
    if (bits.GetBits(4) != 0b1000) return false;
  }
  bits.U(3, picture_type_code);
  bits.Flags(rpr_mode, rru_mode, rounding_type);
  pictureType = picture_type_code <= 5 ? picture_type_code + 1u : 0;
  return bits.GetBits(3) == 0b001;
}

// CPFMT and EPAR, 5.1.5 and 5.1.6
bool H263HdrPicture::ReadCustomFormat(SyntaxReader& bits) {
  bits.U(4, pixel_aspect_ratio_code);
  bits.U(9, picture_width_indication);
  if (!bits.Marker()) return false;
  bits.U(9, picture_height_indication);
  if (pixel_aspect_ratio_code == kExtendedPar) {
    bits.U(8, par_width);
    bits.U(8, par_height);
  }
  return true;
}

}  // namespace SPL_H263
