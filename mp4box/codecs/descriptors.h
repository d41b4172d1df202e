// What the readers of MPEG-4 descriptors (ISO/IEC 14496-1) share.
#pragma once

#include <cstdint>

#include "mp4box/body_reader.h"

// The values of objectTypeIndication that decide how a decoder configuration is read.
inline constexpr uint8_t kObjectTypeMpeg4Visual = 0x20;
inline constexpr uint8_t kObjectTypeMpeg4Audio = 0x40;
inline constexpr uint8_t kObjectTypeMpeg2MainVideo = 0x61;
inline constexpr uint8_t kObjectTypeMpeg2AacMain = 0x66;
inline constexpr uint8_t kObjectTypeMpeg2AacLc = 0x67;
inline constexpr uint8_t kObjectTypeMpeg2AacSsr = 0x68;

// sizeOfInstance (8.3.3): up to four groups of seven bits.
inline uint32_t ReadDescriptorLength(BodyReader& body) {
  uint32_t length = 0;
  uint8_t byte = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t next = 0;
    body.U8(next);
    if (body.Ok()) byte = next;  // a length that is cut short goes on with its last byte
    length = length << 7 | (byte & 0x7FU);
    if (byte < 0x80) break;
  }
  return length;
}
