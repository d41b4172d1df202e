#include "spl/bitstream_reader.h"

#include <algorithm>

namespace SPL {

void BitstreamReader::Init(const uint8_t* data, int32_t size) {
  bitsLeft = 0;
  if (data == nullptr || size < 1) return;
  cursor = data;
  end = data + size;
  window = 0;
  windowBits = 0;
  zeroRun = 0;
  bitsLeft = int64_t{size} * 8;
  overrun = false;
  Refill();
}

void BitstreamReader::Refill() {
  while (windowBits <= 56) {
    const uint8_t byte = cursor != end ? *cursor++ : 0;
    const bool dropped = removeEmulationPrevention && zeroRun >= 2 && byte == 3;
    zeroRun = byte == 0 ? zeroRun + 1 : 0;
    if (dropped) continue;
    window |= uint64_t{byte} << (56 - windowBits);
    windowBits += 8;
  }
}

uint32_t BitstreamReader::ShowBits(uint32_t n) {
  if (n == 0) return 0;
  if (n > bitsLeft) overrun = true;
  return overrun ? 1 : static_cast<uint32_t>(window >> (64 - std::min(n, 32u)));
}

void BitstreamReader::SkipBits(uint32_t n) {
  bitsLeft -= n;
  if (bitsLeft < 0) {
    overrun = true;
    bitsLeft = 0;
  }
  while (!overrun && n != 0) {
    const uint32_t step = std::min(n, 32u);
    window <<= step;
    windowBits -= step;
    n -= step;
    if (windowBits < 32) Refill();
  }
}

uint32_t BitstreamReader::GetBits(uint32_t n) {
  const uint32_t value = ShowBits(n);
  SkipBits(n);
  return value;
}

uint32_t BitstreamReader::GetUE() {
  uint32_t leadingZeroBits = 0;
  while (GetBit() == 0) ++leadingZeroBits;  // an overrun reads as 1 and ends the loop
  const uint32_t suffix = GetBits(leadingZeroBits);
  return leadingZeroBits < 32 ? (1u << leadingZeroBits) - 1 + suffix : UINT32_MAX;
}

int32_t BitstreamReader::GetSE() {
  const int64_t k = GetUE();
  return static_cast<int32_t>(k % 2 != 0 ? std::min<int64_t>((k + 1) / 2, INT32_MAX) : -(k / 2));
}

int32_t BitstreamReader::BitsLeft() const {
  return static_cast<int32_t>(std::min<int64_t>(bitsLeft, INT32_MAX));
}

}  // namespace SPL
