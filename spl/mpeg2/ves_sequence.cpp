#include "spl/mpeg2/ves_sequence.h"

#include <array>
#include <cstddef>
#include <utility>

#include "spl/base_parser.h"
#include "spl/saturate.h"
#include "spl/time_units.h"

namespace SPL_VES {

using SPL::Outcome;
using SPL::SyntaxReader;

namespace {

// By frame_rate_code from 1 on, ISO/IEC 13818-2 Table 6-4.
constexpr std::array<double, 8> kFrameRates = {24000 / 1001.0, 24, 25, 30000 / 1001.0, 30, 50,
                                               60000 / 1001.0, 60};

// By aspect_ratio_information from 1 on, ISO/IEC 11172-2 2.4.3.2.
constexpr std::array<double, 14> kPelAspectRatios = {1.0000, 0.6735, 0.7031, 0.7615, 0.8055,
                                                     0.8437, 0.8935, 0.9157, 0.9815, 1.0255,
                                                     1.0695, 1.0950, 1.1575, 1.2015};

std::pair<int32_t, int32_t> DisplayAspect(uint8_t code) {
  switch (code) {
    case 2: return {4, 3};
    case 3: return {16, 9};
    case 4: return {2, 1};
    default: return {1, 1};
  }
}

}  // namespace

bool VESSeqHdr::Parse(const uint8_t* unit, int32_t size) {
  if (size < 12) return Conclude(Outcome::kNeedsMoreData);
  if (!SPL::IsStartCodePrefix(unit) || unit[3] != 0xB3) return Conclude(Outcome::kInvalid);
  SyntaxReader bits(unit + 4, size - 4);
  return Conclude(ReadSequenceHeader(bits) && DeriveFormat() ? Outcome::kValid : Outcome::kInvalid);
}

int32_t VESSeqHdr::GetDisplayAspectX() const {
  return DisplayAspect(aspect_ratio_information).first;
}

int32_t VESSeqHdr::GetDisplayAspectY() const {
  return DisplayAspect(aspect_ratio_information).second;
}

bool VESSeqHdr::ReadSequenceHeader(SyntaxReader& bits) {
  bits.U(12, horizontal_size_value);
  bits.U(12, vertical_size_value);
  bits.U(4, aspect_ratio_information);
  bits.U(4, frame_rate_code);
  bits.U(18, bit_rate_value);
  if (!bits.Flag(marker_bit)) return false;
  bits.U(10, vbv_buffer_size_value);
  bits.Flag(constrained_parameters_flag);
  if (bits.Flag(load_intra_quantiser_matrix)) bits.SkipBits(64 * 8);
  bits.Flag(load_non_intra_quantiser_matrix);
  return !bits.overrun;  // twelve bytes hold all but the matrix, and a cut matrix is invalid
}

bool VESSeqHdr::DeriveFormat() {
  const size_t rateIndex = frame_rate_code - size_t{1};
  frameRate = rateIndex < kFrameRates.size() ? kFrameRates[rateIndex] : 25;
  frameDuration = SPL::TruncateTo<int64_t>(kTimeUnitsPerSecond / frameRate + 0.5);

  const size_t aspectIndex = aspect_ratio_information - size_t{1};
  if (aspectIndex >= kPelAspectRatios.size()) return false;
  pelAspectRatio = kPelAspectRatios[aspectIndex];
  bitRate = bit_rate_value * 400;
  width = horizontal_size_value;
  height = vertical_size_value;
  return true;
}

}  // namespace SPL_VES
