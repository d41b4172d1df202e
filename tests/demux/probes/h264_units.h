// NAL units of a Main profile stream that may code its fields as pictures of their own.
#pragma once

#include <cstdint>
#include <optional>

#include "tests/support/bits.h"

namespace test {

// 720 x 576. `aspect` is aspect_ratio_idc and what follows it.
inline Bytes InterlacedSps(const std::optional<Bits>& aspect = std::nullopt) {
  Bits sps = Bits().U(8, 77).U(8, 0).U(8, 30).UE(0).UE(0).UE(0).UE(0).UE(2).Flag(false);
  sps.UE(44).UE(17).Raw("0 0 1 0").Flag(aspect.has_value());
  if (aspect) sps.Flag(true).Add(*aspect).Raw("0 0 0 0 0 0 0 0");
  return sps.Nal(0x67);
}

inline Bytes PlainPps() {
  return Bits().UE(0).UE(0).Raw("0 0").UE(0).UE(0).UE(0).Raw("0 00 1 1 1 0 0 0").Nal(0x68);
}

// field_pic_flag and bottom_field_flag
inline constexpr const char* kFrame = "0";
inline constexpr const char* kTopField = "1 0";
inline constexpr const char* kBottomField = "1 1";

// An I slice that is no reference, with some bytes of slice data.
inline Bytes IntraSlice(const char* structure, uint32_t firstMb = 0, uint32_t frameNum = 0) {
  Bits slice = Bits().UE(firstMb).UE(7).UE(0).U(4, frameNum).Raw(structure).U(4, 0).SE(0);
  return slice.U(48, 0xAAAAAAAAAAAA).Nal(0x01);
}

}  // namespace test
