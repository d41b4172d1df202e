/*
 * Collects header fields as single bits, most significant first, and packs them into bytes,
 * zero-filled or as a NAL unit. The appending methods return the object itself, so calls chain.
 */
#include "tests/support/bits.h"

#include <bit>

namespace test {

Bits& Bits::U(uint32_t width, uint64_t value) {
  while (width-- > 0) bits.push_back(width < 64 && (value >> width & 1) != 0);
  return *this;
}

Bits& Bits::UE(uint32_t value) {
  // Widened first, so that UINT32_MAX does not wrap to 0. Value 3 gives code 4, three bits wide,
  // and so five bits: 00100.
  const uint64_t code = uint64_t{value} + 1;
  return U(2 * static_cast<uint32_t>(std::bit_width(code)) - 1, code);
}

Bits& Bits::SE(int32_t value) {
  const int64_t twice = 2 * int64_t{value};
  // 1, -1, 2 and -2 become 1, 2, 3 and 4.
  return UE(static_cast<uint32_t>(value > 0 ? twice - 1 : -twice));
}

Bits& Bits::Raw(std::string_view digits) {
  for (const char digit : digits) {
    if (digit != ' ') bits.push_back(digit == '1');
  }
  return *this;
}

Bits& Bits::Add(const Bits& more) {
  bits.insert(bits.end(), more.bits.begin(), more.bits.end());
  return *this;
}

Bytes Bits::ToBytes() const {
  Bytes bytes((bits.size() + 7) / 8);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) bytes[i / 8] |= static_cast<uint8_t>(0x80 >> i % 8);
  }
  return bytes;
}

Bytes Bits::Unit(uint8_t startCode) const { return Cat(U24(1), U8(startCode), ToBytes()); }

Bytes Bits::Nal(uint8_t header) const {
  Bytes nal = {header};
  int zeros = 0;
  // The stop bit goes on a copy, so this object can still be extended.
  for (const uint8_t byte : Bits(*this).Flag(true).ToBytes()) {
    // 00 00 01 becomes 00 00 03 01. The inserted 3 ends the run of zeros, so the count restarts.
    if (zeros == 2 && byte <= 3) {
      nal.push_back(3);
      zeros = 0;
    }
    nal.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return nal;
}

Bytes Bits::AnnexB(uint8_t header) const { return Cat(U32(1), Nal(header)); }

}  // namespace test
