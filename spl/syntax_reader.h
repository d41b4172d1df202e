#pragma once

#include <cstdint>

#include "spl/base_header.h"
#include "spl/bitstream_reader.h"

namespace SPL {

// Reads syntax elements straight into a header's fields, so that a parser looks like the syntax
// table of its standard. A field too narrow for its value keeps the low bits. Each read returns
// what it stored, for the elements that decide what follows.
class SyntaxReader : public BitstreamReader {
 public:
  SyntaxReader(const uint8_t* data, int32_t size, bool dropEmulationPrevention = false)
      : BitstreamReader(dropEmulationPrevention) {
    Init(data, size);
  }

  template <typename T>
  T U(uint32_t n, T& field) {
    return field = static_cast<T>(GetBits(n));
  }
  template <typename T>
  T UE(T& field) {
    return field = static_cast<T>(GetUE());
  }
  template <typename T>
  T SE(T& field) {
    return field = static_cast<T>(GetSE());
  }
  bool Flag(bool& field) { return field = GetBit() != 0; }
  template <typename... Bools>
  void Flags(Bools&... fields) {
    (Flag(fields), ...);
  }

  // Whether the next bit is 1, as a marker bit must be. The end of the data counts as 1.
  bool Marker() { return GetBit() != 0; }

  // A field and the marker bit behind it, whatever that holds.
  template <typename T>
  void UMarked(uint32_t n, T& field) {
    U(n, field);
    SkipBits(1);
  }

  // Passes over `count` exponential-Golomb codes, signed or not, or as many as the data holds.
  void SkipCodes(uint64_t count) {
    for (; count != 0 && !overrun; --count) GetUE();
  }

  // The outcome of a parse that ends here. Values read past the end prove nothing, either way.
  Outcome Accept() const { return overrun ? Outcome::kNeedsMoreData : Outcome::kValid; }
  Outcome Reject() const { return overrun ? Outcome::kNeedsMoreData : Outcome::kInvalid; }
};

}  // namespace SPL
