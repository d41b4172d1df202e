#pragma once

#include <cstdint>

// An ISO 639-2/T code as boxes store it: three letters of five bits (ISO/IEC 14496-12 8.4.2.3).
consteval uint16_t PackLanguage(const char (&letters)[4]) {
  const auto bits = [](char letter) { return letter - 'a' + 1; };
  return static_cast<uint16_t>(bits(letters[0]) << 10 | bits(letters[1]) << 5 | bits(letters[2]));
}
