#include "mp4box/codecs/aac_config.h"

#include <algorithm>

#include "spl/bitstream_reader.h"

namespace {

constexpr uint32_t kEscapedObjectType = 31;
constexpr uint32_t kExplicitFrequency = 15;  // a samplingFrequencyIndex
constexpr uint32_t kSbr = 5;                 // audio object types
constexpr uint32_t kPs = 29;

// The most that the fields read can take: two object types of 11 bits, two frequencies of 28 and a
// channel configuration of 4.
constexpr size_t kFieldBytes = 11;

// GetAudioObjectType(), 1.6.2.1.1.
uint32_t ReadAudioObjectType(SPL::BitstreamReader& bits) {
  const uint32_t audioObjectType = bits.GetBits(5);
  return audioObjectType == kEscapedObjectType ? 32 + bits.GetBits(6) : audioObjectType;
}

// samplingFrequencyIndex, and samplingFrequency where the index says it follows.
uint32_t ReadSamplingFrequency(SPL::BitstreamReader& bits) {
  const uint32_t index = bits.GetBits(4);
  return index == kExplicitFrequency ? bits.GetBits(24) : AacSampleRate(index);
}

}  // namespace

AacConfig ParseAacConfig(std::span<const uint8_t> config) {
  // The reader gives 1 for a bit beyond its buffer, so the zeros are put there.
  std::array<uint8_t, kFieldBytes> start{};
  std::copy_n(config.begin(), std::min(config.size(), start.size()), start.begin());
  SPL::BitstreamReader bits(false);
  bits.Init(start.data(), static_cast<int32_t>(start.size()));

  AacConfig read;
  read.audioObjectType = ReadAudioObjectType(bits);
  read.sampleRate = ReadSamplingFrequency(bits);
  read.channelConfiguration = bits.GetBits(4);
  if (read.audioObjectType == kSbr || read.audioObjectType == kPs) {
    (void)ReadSamplingFrequency(bits);  // extensionSamplingFrequency: that of the output
    read.audioObjectType = ReadAudioObjectType(bits);
  }
  return read;
}
