// The engine's codec codes, and the sample-entry types that lead to them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "mp4box/four_cc.h"

// QuickTime's codes for two WAVE formats: 'ms' and the format tag.
inline constexpr FourCC kMsAdpcm = 0x6D730002;
inline constexpr FourCC kImaAdpcm = 0x6D730011;

// These codes are sample-entry types and codec codes alike.
constexpr bool IsLinearPcmCodec(FourCC code) {
  constexpr std::array kCodes = {"twos"_4cc, "sowt"_4cc, "raw "_4cc, "lpcm"_4cc,
                                 "in24"_4cc, "in32"_4cc, "fl32"_4cc, "fl64"_4cc};
  return std::ranges::find(kCodes, code) != kCodes.end();
}
constexpr bool IsAdpcmCodec(FourCC code) { return code == kMsAdpcm || code == kImaAdpcm; }

// A-law and mu-law (ITU-T G.711) code each sample in 8 bits, and both ADPCMs in 4.
constexpr bool IsG711Codec(FourCC code) { return code == "alaw"_4cc || code == "ulaw"_4cc; }
inline constexpr uint32_t kG711SampleBits = 8;
inline constexpr uint32_t kAdpcmSampleBits = 4;

// The audio that is indexed and delivered by chunk.
constexpr bool IsPcmCodec(FourCC code) {
  return IsLinearPcmCodec(code) || IsAdpcmCodec(code) || IsG711Codec(code);
}

// The bits of the word that is the decoder configuration of linear PCM. They are the format flags
// of a version-2 QuickTime sound description.
inline constexpr uint32_t kPcmFloat = 1;
inline constexpr uint32_t kPcmBigEndian = 2;
inline constexpr uint32_t kPcmSigned = 4;
inline constexpr uint32_t kPcmPacked = 8;

struct VideoCodec {
  FourCC code = 0;     // 0: an MPEG-4 object type that the engine does not know
  uint8_t dvRate = 0;  // Mbit/s
};

// Nothing for a sample entry that gives no stream, also for an 'mp4a' entry of an object type that
// the tables do not have. `objectType` is that of its 'esds', if any, and `audioObjectType` that
// of the AudioSpecificConfig in it, if it has one.
std::optional<VideoCodec> FindVideoCodec(FourCC entryType, uint32_t objectType);
std::optional<FourCC> FindAudioCodec(FourCC entryType, uint32_t objectType,
                                     std::optional<uint32_t> audioObjectType);
