#pragma once

#include <cstddef>
#include <cstdint>

// A box type, handler type or codec code: four characters, the first in the most significant byte.
using FourCC = uint32_t;

consteval FourCC operator""_4cc(const char* text, size_t length) {
  if (length != 4) throw "a FourCC has four characters";
  FourCC code = 0;
  for (size_t i = 0; i < length; ++i) code = code << 8 | static_cast<uint8_t>(text[i]);
  return code;
}
