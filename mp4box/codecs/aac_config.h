// The start of an AudioSpecificConfig (ISO/IEC 14496-3 1.6.2.1) and what its fields stand for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// In Hz, by samplingFrequencyIndex.
inline constexpr std::array<uint32_t, 13> kAacSampleRates = {
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// What the first fields say of the stream, with their escapes followed. Where SBR or PS is
// signalled first, the object type is that of the core behind them; the rate and the channels are
// always the core's.
struct AacConfig {
  uint32_t audioObjectType = 0;
  uint32_t samplingFrequencyIndex = 0;  // also that of a rate stated explicitly, if it has one
  uint32_t sampleRate = 0;              // Hz; 0 for a reserved index
  uint32_t channelConfiguration = 0;
};

// A field that lies beyond the end of `config` counts as 0.
AacConfig ParseAacConfig(std::span<const uint8_t> config);

// 0 for a reserved index and for the escape value.
constexpr uint32_t AacSampleRate(uint32_t samplingFrequencyIndex) {
  return samplingFrequencyIndex < kAacSampleRates.size() ? kAacSampleRates[samplingFrequencyIndex]
                                                         : 0;
}

// The index of exactly that rate, if it has one.
constexpr std::optional<uint32_t> FindAacFrequencyIndex(double sampleRate) {
  for (uint32_t index = 0; index < kAacSampleRates.size(); ++index) {
    if (kAacSampleRates[index] == sampleRate) return index;
  }
  return std::nullopt;
}

// Configuration 7 is 7.1; 0 leaves the channels to the stream itself.
constexpr uint32_t AacChannelCount(uint32_t channelConfiguration) {
  return channelConfiguration == 7 ? 8 : channelConfiguration;
}
