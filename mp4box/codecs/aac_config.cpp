#include "mp4box/codecs/aac_config.h"

namespace {

constexpr uint32_t kEscapedObjectType = 31;
constexpr uint32_t kExplicitFrequency = 15;  // a samplingFrequencyIndex
constexpr uint32_t kSbr = 5;                 // audio object types
constexpr uint32_t kPs = 29;

// Reads fields of up to 24 bits, most significant bit first. Bits beyond the configuration are 0,
// as in a configuration cut short. It is smaller than the general reader, since a header for every
// sample reads the configuration again.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> config) : bytes(config) {}

  uint32_t Read(uint32_t width) {
    uint64_t window = 0;  // 40 bits from the byte that holds the next bit
    for (size_t i = 0; i < 5; ++i) window = window << 8 | ByteAt(position / 8 + i);
    const uint64_t value = window >> (40 - position % 8 - width) & ((uint64_t{1} << width) - 1);
    position += width;
    return static_cast<uint32_t>(value);
  }

 private:
  uint8_t ByteAt(size_t index) const { return index < bytes.size() ? bytes[index] : 0; }

  std::span<const uint8_t> bytes;
  size_t position = 0;  // in bits
};

// GetAudioObjectType(), 1.6.2.1.1.
uint32_t ReadAudioObjectType(FieldReader& bits) {
  const uint32_t audioObjectType = bits.Read(5);
  return audioObjectType == kEscapedObjectType ? 32 + bits.Read(6) : audioObjectType;
}

struct SamplingFrequency {
  uint32_t index = 0;  // that of the table, if the rate has one
  uint32_t rate = 0;
};

// samplingFrequencyIndex, and samplingFrequency where the index says it follows.
SamplingFrequency ReadSamplingFrequency(FieldReader& bits) {
  const uint32_t index = bits.Read(4);
  if (index != kExplicitFrequency) return {index, AacSampleRate(index)};
  const uint32_t rate = bits.Read(24);
  return {FindAacFrequencyIndex(rate).value_or(kExplicitFrequency), rate};
}

}  // namespace

AacConfig ParseAacConfig(std::span<const uint8_t> config) {
  FieldReader bits(config);
  AacConfig read;
  read.audioObjectType = ReadAudioObjectType(bits);
  const SamplingFrequency frequency = ReadSamplingFrequency(bits);
  read.samplingFrequencyIndex = frequency.index;
  read.sampleRate = frequency.rate;
  read.channelConfiguration = bits.Read(4);
  if (read.audioObjectType == kSbr || read.audioObjectType == kPs) {
    (void)ReadSamplingFrequency(bits);  // extensionSamplingFrequency: that of the output
    read.audioObjectType = ReadAudioObjectType(bits);
  }
  return read;
}
