#pragma once

#include <cstdint>
#include <span>

// Makes PCM little-endian, or unsigned if it has 8 bits, in place. Bytes at the end that are less
// than one audio sample stay as they are.
using PcmConverter = void (*)(std::span<uint8_t> data);

// For samples of that many bits whose decoder configuration is the PCM format word. Where there is
// nothing to convert, the converter does nothing.
PcmConverter SelectPcmConverter(uint32_t bits, std::span<const uint8_t> decoderConfig);
