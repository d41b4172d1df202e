/*
 * Walks a piece from prefix to prefix and hands each unit to a callback, which copies it out
 * behind a start code or overwrites its prefix in place.
 */
#include "demux/nal_conversion.h"

#include <algorithm>
#include <cstring>

#include "spl/big_endian.h"

namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};

uint32_t ReadLengthPrefix(const uint8_t* prefix, uint32_t size) {
  return SPL::LoadBigEndian<uint32_t>(prefix, size);
}

// Divides the piece and sets `inputUsed`. `takeUnit` gets each unit with its prefix; `takeAsIs`
// gets bytes that are no unit.
void Divide(MP4NalConversion& c, uint32_t prefixSize, auto takeUnit, auto takeAsIs) {
  // The sum has 64 bits because a 4-byte prefix of 0xFFFFFFFF would wrap to 3 in 32.
  const auto unitAt = [&](uint32_t offset) {
    return uint64_t{prefixSize} + ReadLengthPrefix(c.input + offset, prefixSize);
  };
  const auto take = [&](auto taker, uint64_t size) {
    taker(c.input + c.inputUsed, static_cast<uint32_t>(size));
    c.inputUsed += static_cast<uint32_t>(size);
  };

  c.inputUsed = 0;
  if (c.inputSize < prefixSize) {
    if (c.inputSize == c.sampleRemaining) take(takeAsIs, c.inputSize);
    return;
  }

  uint64_t unit = unitAt(0);
  if (unit > c.sampleRemaining && c.sampleRemaining <= prefixSize) {
    take(takeAsIs, c.inputSize);
    return;
  }
  // A unit that fits the sample but not the piece keeps its size, so the loop takes nothing and
  // `inputUsed` stays 0.
  if (unit > c.sampleRemaining) unit = std::min<uint64_t>(unit, c.inputSize);

  while (unit <= c.inputSize - c.inputUsed) {
    take(takeUnit, unit);
    if (c.inputSize - c.inputUsed <= prefixSize) break;
    unit = unitAt(c.inputUsed);
  }
}

}  // namespace

// A 12-byte unit with a 2-byte prefix becomes 14 bytes. `outputSize` starts over at each call, so
// the same struct can first measure, then write.
void ConvertLengthPrefixes(MP4NalConversion* conversion) {
  MP4NalConversion& c = *conversion;
  const auto put = [&c](const uint8_t* bytes, uint32_t size) {
    if (c.output != nullptr) std::memcpy(c.output + c.outputSize, bytes, size);
    c.outputSize += size;
  };
  const auto putUnit = [&](const uint8_t* unit, uint32_t size) {
    put(kStartCode, sizeof kStartCode);
    put(unit + c.lengthSize, size - c.lengthSize);
  };
  c.outputSize = 0;
  Divide(c, c.lengthSize, putUnit, put);
}

// Bytes converted once must not be offered again: their start code would read as a prefix of 1.
void ConvertLengthPrefixesInPlace(MP4NalConversion* conversion) {
  const auto overwritePrefix = [](uint8_t* unit, uint32_t /*size*/) {
    std::memcpy(unit, kStartCode, sizeof kStartCode);
  };
  Divide(*conversion, sizeof kStartCode, overwritePrefix, [](uint8_t*, uint32_t) {});
  conversion->outputSize = conversion->inputUsed;
}
