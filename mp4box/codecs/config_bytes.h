#pragma once

#include <cstdint>
#include <span>

// How a box hands out a configuration that it goes on owning: the result is the byte count, and
// `*data` is left alone when that is 0.
inline uint32_t LendConfigBytes(std::span<const uint8_t> bytes, const uint8_t** data) {
  if (!bytes.empty()) *data = bytes.data();
  return static_cast<uint32_t>(bytes.size());
}
