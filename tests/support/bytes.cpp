/*
 * Builds byte strings for tests from hex digits, text, numbers and other byte strings; the
 * fixed-width number builders go through Number, and Cat goes through Join.
 */
#include "tests/support/bytes.h"

#include <algorithm>
#include <string>

namespace test {

Bytes Hex(std::string_view digits) {
  std::string packed(digits);
  std::erase(packed, ' ');
  Bytes bytes;
  for (size_t i = 0; i < packed.size(); i += 2) {
    // A lone last digit makes a byte of its own; a pair such as "G0" makes stoi throw.
    bytes.push_back(static_cast<uint8_t>(std::stoi(packed.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

Bytes Text(std::string_view text) { return {text.begin(), text.end()}; }

Bytes Fill(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes Number(uint64_t value, size_t width) {
  Bytes bytes(width);
  // Filled from the last byte backwards; higher bytes that do not fit are dropped, so 0x12345 in
  // two bytes is 23 45.
  for (size_t i = width; i-- > 0; value >>= 8) bytes[i] = static_cast<uint8_t>(value);
  return bytes;
}

Bytes Words(const std::vector<int64_t>& values) {
  std::vector<Bytes> words;
  for (const int64_t value : values) words.push_back(U32(value));
  return Join(words);
}

Bytes Join(const std::vector<Bytes>& pieces) {
  Bytes bytes;
  for (const Bytes& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

Bytes Slice(const Bytes& bytes, size_t offset, size_t count) {
  // Clamped first, or the subtraction below would wrap for an offset past the end.
  offset = std::min(offset, bytes.size());
  return {bytes.data() + offset, bytes.data() + offset + std::min(count, bytes.size() - offset)};
}

Bytes WithSize(Bytes box, uint32_t size) {
  // Overwrites the first four bytes, so the box must have at least that many.
  std::ranges::copy(U32(size), box.begin());
  return box;
}

}  // namespace test
