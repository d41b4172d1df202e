#include "mp4box/codecs/aac_config.h"

#include <algorithm>

#include "spl/bitstream_reader.h"

namespace {

constexpr uint32_t kEscapedObjectType = 31;
constexpr uint32_t kExplicitFrequency = 15;  // a samplingFrequencyIndex
constexpr uint32_t kSbr = 5;                 // audio object types
constexpr uint32_t kPs = 29;

// The most that the fields read here can take: two escaped object types and two explicit rates.
constexpr size_t kLongestStart = 11;

// GetAudioObjectType(), 1.6.2.1.1.
uint32_t ReadAudioObjectType(SPL::BitstreamReader& bits) {
  const uint32_t audioObjectType = bits.GetBits(5);
  return audioObjectType == kEscapedObjectType ? 32 + bits.GetBits(6) : audioObjectType;
}

struct SamplingFrequency {
  uint32_t index = 0;  // that of the table, if the rate has one
  uint32_t rate = 0;
};

// samplingFrequencyIndex, and samplingFrequency where the index says it follows.
SamplingFrequency ReadSamplingFrequency(SPL::BitstreamReader& bits) {
  const uint32_t index = bits.GetBits(4);
  if (index != kExplicitFrequency) return {index, AacSampleRate(index)};
  const uint32_t rate = bits.GetBits(24);
  return {FindAacFrequencyIndex(rate).value_or(kExplicitFrequency), rate};
}

}  // namespace

AacConfig ParseAacConfig(std::span<const uint8_t> config) {
  // Bits beyond the configuration count as 0, as in a configuration cut short.
  std::array<uint8_t, kLongestStart> start{};
  std::ranges::copy(config.first(std::min(config.size(), start.size())), start.begin());
  SPL::BitstreamReader bits(false);
  bits.Init(start.data(), static_cast<int32_t>(start.size()));
  AacConfig read;
  read.audioObjectType = ReadAudioObjectType(bits);
  const SamplingFrequency frequency = ReadSamplingFrequency(bits);
  read.samplingFrequencyIndex = frequency.index;
  read.sampleRate = frequency.rate;
  read.channelConfiguration = bits.GetBits(4);
  if (read.audioObjectType == kSbr || read.audioObjectType == kPs) {
    (void)ReadSamplingFrequency(bits);  // extensionSamplingFrequency: that of the output
    read.audioObjectType = ReadAudioObjectType(bits);
  }
  return read;
}
