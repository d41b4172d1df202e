#include "demux/adts_header.h"

#include "mp4box/codecs/aac_config.h"
#include "spl/big_endian.h"

namespace {

// profile_ObjectType is the audio object type less 1, in 2 bits: it names Main, LC, SSR and LTP.
constexpr uint32_t kAacMain = 1;
constexpr uint32_t kAacLowComplexity = 2;
constexpr uint32_t kAacLtp = 4;
constexpr uint32_t kLastGuessedIndex = 11;  // 8000 Hz, the lowest rate that MPEG-2 AAC has too

}  // namespace

std::optional<AacConfig> FindAdtsConfig(const MP4StreamDescription& stream) {
  if (stream.rawDecoderConfigSize == 0) {
    const std::optional<uint32_t> index = FindAacFrequencyIndex(stream.sampleRate);
    if (!index || *index > kLastGuessedIndex) return std::nullopt;
    return AacConfig{kAacLowComplexity, *index, kAacSampleRates[*index], stream.channels};
  }
  const AacConfig config = ParseAacConfig({stream.rawDecoderConfig, stream.rawDecoderConfigSize});
  if (config.samplingFrequencyIndex >= kAacSampleRates.size() ||
      config.audioObjectType < kAacMain || config.audioObjectType > kAacLtp) {
    return std::nullopt;
  }
  return config;
}

AdtsHeader BuildAdtsHeader(const AacConfig& config, uint32_t sampleSize) {
  AdtsHeader header{};
  uint64_t bits = 0;
  const auto put = [&bits](uint32_t width, uint64_t value) {
    bits = bits << width | (value & ((1u << width) - 1));
  };
  put(12, 0xFFF);                         // syncword
  put(1, 0);                              // ID: MPEG-4
  put(2, 0);                              // layer
  put(1, 1);                              // protection_absent
  put(2, config.audioObjectType - 1);     // profile_ObjectType
  put(4, config.samplingFrequencyIndex);  // sampling_frequency_index
  put(1, 0);                              // private_bit
  put(3, config.channelConfiguration);    // channel_configuration
  put(4, 0);                              // original_copy, home and the two copyright bits
  put(13, sampleSize + header.size());    // aac_frame_length
  put(11, 0x7FF);                         // adts_buffer_fullness: a variable rate
  put(2, 0);                              // number_of_raw_data_blocks_in_frame
  SPL::StoreBigEndian(header.data(), bits, header.size());
  return header;
}
