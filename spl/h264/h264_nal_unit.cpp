#include "spl/h264/h264_nal_unit.h"

#include <algorithm>

#include "spl/base_parser.h"

namespace SPL_H264 {

using SPL::Outcome;

Outcome NalUnitBase::ReadNalHeader(const uint8_t* unit, int32_t size,
                                   std::initializer_list<uint32_t> types) {
  if (size >= 4 && unit[0] == 0 && SPL::IsStartCodePrefix(unit + 1)) {
    startCodeLength = 4;
  } else if (size >= 3 && SPL::IsStartCodePrefix(unit)) {
    startCodeLength = 3;
  } else {
    return Outcome::kInvalid;
  }
  if (size == startCodeLength) return Outcome::kNeedsMoreData;

  const uint8_t header = unit[startCodeLength];
  const uint8_t type = header & 0x1F;
  if (types.size() != 0 && std::ranges::find(types, type) == types.end()) return Outcome::kInvalid;
  nal_ref_idc = header >> 5 & 3;
  nal_unit_type = type;
  const bool forbidden_zero_bit = (header & 0x80) != 0;
  return forbidden_zero_bit ? Outcome::kInvalid : Outcome::kValid;
}

bool H264HdrNU::Parse(const uint8_t* unit, int32_t size) {
  const Outcome header = ReadNalHeader(unit, size);
  if (header != Outcome::kValid) return Conclude(header);
  const bool handled =
      (nal_unit_type >= 1 && nal_unit_type <= 15) || nal_unit_type == 19 || nal_unit_type == 20;
  return Conclude(handled ? Outcome::kValid : Outcome::kInvalid);
}

}  // namespace SPL_H264
