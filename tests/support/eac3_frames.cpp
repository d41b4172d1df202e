#include "tests/support/eac3_frames.h"

#include "tests/support/bits.h"

namespace test {
namespace {

// The CRC of AC-3 and E-AC-3: the generator x^16 + x^15 + x^2 + 1, most significant bit first,
// from 0.
uint16_t Crc16(const Bytes& bytes, size_t from, size_t to) {
  uint32_t crc = 0;
  for (size_t i = from; i < to; ++i) {
    crc ^= uint32_t{bytes[i]} << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? crc << 1 ^ 0x8005 : crc << 1;
  }
  return static_cast<uint16_t>(crc);
}

}  // namespace

Bytes Eac3(const Eac3Frame& frame) {
  Bits bits;
  bits.U(16, 0x0B77);  // syncword
  bits.U(2, frame.strmtyp).U(3, frame.substreamid).U(11, frame.words - 1);
  bits.U(2, 0).U(2, 3);  // fscod 48 kHz, numblkscod six blocks
  bits.U(3, frame.acmod).Flag(frame.lfeon);
  bits.U(5, 16).U(5, 31);  // bsid, dialnorm
  const auto compression = [&] {
    bits.Flag(frame.compr.has_value());
    if (frame.compr) bits.U(8, *frame.compr);
  };
  compression();
  if (frame.acmod == 0) {
    bits.U(5, 31);  // dialnorm2
    compression();
  }
  if (frame.strmtyp == 1) {
    bits.Flag(frame.chanmap.has_value());
    if (frame.chanmap) bits.U(16, *frame.chanmap);
  }
  bits.Flag(false).Flag(false).Flag(false);  // mixmdate, infomdate, addbsie

  Bytes bytes = bits.ToBytes();
  bytes.resize(2 * size_t{frame.words} - 2);
  // E-AC-3 has one CRC, crc2, which covers all but the syncword.
  return Cat(bytes, U16(Crc16(bytes, 2, bytes.size())));
}

}  // namespace test
