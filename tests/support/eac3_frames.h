// E-AC-3 sync frames, which ffmpeg does not write with dependent substreams.
#pragma once

#include <cstdint>
#include <optional>

#include "tests/support/bytes.h"

namespace test {

// Places of channels in E-AC-3's chanmap (ETSI TS 102 366 Annex E), the first in the most
// significant bit.
enum Eac3Place : uint16_t {
  kPlaceL = 0x8000,
  kPlaceR = 0x2000,
  kPlaceLs = 0x1000,
  kPlaceRs = 0x0800,
  kPlaceLrsRrs = 0x0200,
  kPlaceCs = 0x0100,
  kPlaceTs = 0x0080,
  kPlaceLwRw = 0x0020,
  kPlaceLfe2 = 0x0002,
};

// A sync frame of six blocks at 48 kHz (ETSI TS 102 366 E.1.2): its bsi, with no metadata beyond
// these fields, then zeros where its audio would be, and the CRC that ends it. ffprobe reads its
// channels from a stream of such frames, but a decoder finds no audio in them.
struct Eac3Frame {
  uint8_t strmtyp = 0;  // 0 independent, 1 dependent
  uint8_t substreamid = 0;
  uint8_t acmod = 7;
  bool lfeon = true;
  std::optional<uint8_t> compr{};     // and compr2 in mode 0
  std::optional<uint16_t> chanmap{};  // of a dependent substream
  uint16_t words = 64;                // the frame's size, in 16-bit words
};

Bytes Eac3(const Eac3Frame& frame);

}  // namespace test
