/*
 * Chooses, from the sample width and the format word, the routine that puts a stream's PCM samples
 * into the host's form in place. A combination without a table row gets a routine that does
 * nothing, so the result is never null.
 */
#include "api/pcm_converters.h"

#include <algorithm>

#include "demux/codecs.h"
#include "spl/big_endian.h"

namespace {

void ConvertPcmNothing(std::span<uint8_t> /*data*/) {}

// Flipping the top bit adds 128 modulo 256, so -128 (0x80) becomes 0 and 0 becomes 128.
void ConvertPcm8SignFlip(std::span<uint8_t> data) {
  for (uint8_t& byte : data) byte ^= 0x80;
}

template <size_t kWidth>
void ConvertPcmSwap(std::span<uint8_t> data) {
  for (; data.size() >= kWidth; data = data.subspan(kWidth)) {
    std::ranges::reverse(data.first<kWidth>());
  }
}

struct ConverterRow {
  uint32_t bits;
  uint32_t flag;  // of the format word, without which the samples are right already
  PcmConverter converter;
};

// clang-format off
constexpr ConverterRow kConverters[] = {
    { 8, kPcmSigned,    ConvertPcm8SignFlip},
    {16, kPcmBigEndian, ConvertPcmSwap<2>},
    {20, kPcmBigEndian, ConvertPcmSwap<3>},
    {24, kPcmBigEndian, ConvertPcmSwap<3>},
    {32, kPcmBigEndian, ConvertPcmSwap<4>},
    {64, kPcmBigEndian, ConvertPcmSwap<8>},
};
// clang-format on

}  // namespace

PcmConverter SelectPcmConverter(uint32_t bits, std::span<const uint8_t> decoderConfig) {
  // A configuration of another length counts as big-endian, so 20-bit samples without one are
  // swapped as three bytes.
  const uint32_t format = decoderConfig.size() == sizeof(uint32_t)
                              ? SPL::LoadBigEndian<uint32_t>(decoderConfig.data())
                              : kPcmBigEndian;
  for (const ConverterRow& row : kConverters) {
    if (row.bits == bits && (format & row.flag) != 0) return row.converter;
  }
  return ConvertPcmNothing;
}
