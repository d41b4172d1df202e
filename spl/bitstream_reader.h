#pragma once

#include <cstdint>

namespace SPL {

// Reads bit fields and exponential-Golomb codes, most significant bit first, from a buffer that the
// caller owns. Reading past the end is no error at the call: it gives 1 and sets `overrun`, which a
// parser tests after a group of fields.
class BitstreamReader {
 public:
  // With `dropEmulationPrevention` the 03 of every 00 00 03 is left out (H.264 7.4.1). A buffer
  // still offers eight bits for each of its bytes; those that take the place of dropped ones are 0.
  explicit BitstreamReader(bool dropEmulationPrevention)
      : removeEmulationPrevention(dropEmulationPrevention) {}
  virtual ~BitstreamReader() = default;

  // Without data, or with a size below 1, the reader is empty.
  void Init(const uint8_t* data, int32_t size);

  // A field wider than 32 bits is consumed whole and gives its first 32 bits.
  uint32_t ShowBits(uint32_t n);
  void SkipBits(uint32_t n);
  uint32_t GetBits(uint32_t n);
  uint32_t GetBit() { return GetBits(1); }

  // ue(v) and se(v), H.264 9.1. A code too long for 32 bits gives the largest value.
  uint32_t GetUE();
  int32_t GetSE();

  // At most INT32_MAX, however large the buffer.
  int32_t BitsLeft() const;

  bool overrun = false;

 private:
  void Refill();

  const uint8_t* cursor = nullptr;
  const uint8_t* end = nullptr;
  uint64_t window = 0;      // the next bits, from the top down
  uint32_t windowBits = 0;  // how many of them are loaded: at least 32 while there is a buffer
  uint32_t zeroRun = 0;     // zero bytes directly before `cursor`
  int64_t bitsLeft = 0;
  bool removeEmulationPrevention;
};

}  // namespace SPL
