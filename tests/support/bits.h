#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/support/bytes.h"

namespace test {

// Spells out the bit string of a video header, element by element:
//
//   Bits().U(8, 66).Raw("1100 0000").U(8, 30).UE(0).Nal(0x67)
class Bits {
 public:
  Bits& U(uint32_t width, uint64_t value);  // u(n)
  Bits& Flag(bool value) { return U(1, value); }
  Bits& UE(uint32_t value);            // ue(v), H.264 9.1
  Bits& SE(int32_t value);             // se(v), H.264 9.1.1
  Bits& Raw(std::string_view digits);  // "1 0 01"; blanks are ignored
  Bits& Add(const Bits& more);

  size_t Count() const { return bits.size(); }

  // The bits, filled up to a whole byte with zeros.
  Bytes ToBytes() const;

  // An MPEG video unit: 00 00 01, the start code's value and the bits.
  Bytes Unit(uint8_t startCode) const;

  // An H.264 NAL unit: the header byte, then the bits and a stop bit with emulation prevention.
  Bytes Nal(uint8_t header) const;

  // The same behind 00 00 00 01.
  Bytes AnnexB(uint8_t header) const;

 private:
  std::vector<bool> bits;
};

}  // namespace test
