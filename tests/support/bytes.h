// Test data is spelled out with these builders and never made with the library's own writer, so
// that a mistake in the library cannot cancel itself out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

Bytes Hex(std::string_view digits);  // "00 00 01 B3"; blanks are ignored
Bytes Text(std::string_view text);   // without a terminator
Bytes Fill(size_t count, uint8_t value);
inline Bytes Zeros(size_t count) { return Fill(count, 0); }

// Big-endian numbers; a negative one is stored as its two's complement.
Bytes Number(uint64_t value, size_t width);
inline Bytes U8(int64_t value) { return Number(static_cast<uint64_t>(value), 1); }
inline Bytes U16(int64_t value) { return Number(static_cast<uint64_t>(value), 2); }
inline Bytes U24(int64_t value) { return Number(static_cast<uint64_t>(value), 3); }
inline Bytes U32(int64_t value) { return Number(static_cast<uint64_t>(value), 4); }
inline Bytes U64(uint64_t value) { return Number(value, 8); }
Bytes Words(const std::vector<int64_t>& values);  // one U32 each

Bytes Join(const std::vector<Bytes>& pieces);
template <typename... Pieces>
Bytes Cat(const Pieces&... pieces) {
  return Join({pieces...});
}

// `count` bytes from `offset` on, or as many as there are.
Bytes Slice(const Bytes& bytes, size_t offset, size_t count = SIZE_MAX);

// A box around its content, with a 32-bit size, a 64-bit size, or version and flags.
template <typename... Pieces>
Bytes Box(std::string_view type, const Pieces&... content) {
  const Bytes body = Cat(content...);
  return Cat(Number(8 + body.size(), 4), Text(type), body);
}
template <typename... Pieces>
Bytes LargeBox(std::string_view type, const Pieces&... content) {
  const Bytes body = Cat(content...);
  return Cat(U32(1), Text(type), U64(16 + body.size()), body);
}
template <typename... Pieces>
Bytes FullBox(std::string_view type, uint8_t version, uint32_t flags, const Pieces&... content) {
  return Box(type, U8(version), U24(flags), content...);
}

// The same box with a size field that lies.
Bytes WithSize(Bytes box, uint32_t size);

}  // namespace test
