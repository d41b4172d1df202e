#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace SPL {

// The value of the `count` bytes at `bytes`, most significant first.
template <std::unsigned_integral T>
constexpr T LoadBigEndian(const uint8_t* bytes, size_t count) {
  T value = 0;
  for (size_t i = 0; i < count; ++i) value = static_cast<T>(value << 8 | bytes[i]);
  return value;
}

// The same for a whole T, in the form that compilers turn into one load and one byte swap.
template <std::unsigned_integral T>
constexpr T LoadBigEndian(const uint8_t* bytes) {
  return [bytes]<size_t... I>(std::index_sequence<I...>) {
    return static_cast<T>(((T{bytes[I]} << 8 * (sizeof(T) - 1 - I)) | ...));
  }
  (std::make_index_sequence<sizeof(T)>());
}

// Stores the low `count` bytes of `value`, most significant first.
template <std::unsigned_integral T>
constexpr void StoreBigEndian(uint8_t* bytes, T value, size_t count = sizeof(T)) {
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> 8 * (count - 1 - i));
}

}  // namespace SPL
