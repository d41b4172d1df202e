#include "demux/adts_header.h"

#include <gmock/gmock.h>

#include "tests/support/bits.h"
#include "tests/support/bytes.h"

namespace test {
namespace {

Bytes HeaderFor(const Bytes& config, uint32_t sampleSize, double rate = 0, uint8_t channels = 0) {
  const auto adts = FindAdtsConfig({.sampleRate = rate,
                                    .rawDecoderConfig = config.data(),
                                    .rawDecoderConfigSize = static_cast<uint32_t>(config.size()),
                                    .channels = channels});
  if (!adts) return {};
  const AdtsHeader header = BuildAdtsHeader(*adts, sampleSize);
  return {header.begin(), header.end()};
}

TEST(AdtsHeader, FollowsTheAudioSpecificConfig) {
  EXPECT_EQ(HeaderFor(Hex("12 10"), 371, 8000, 1), Hex("FF F1 50 80 2F 5F FC"));  // LC, 44.1, 2
  EXPECT_EQ(HeaderFor(Hex("11 B0"), 371), Hex("FF F1 4D 80 2F 5F FC"));           // LC, 48, 5.1
  EXPECT_EQ(HeaderFor(Hex("12"), 371), Hex("FF F1 50 00 2F 5F FC"));
  EXPECT_EQ(HeaderFor(Hex("08 10"), 371), Hex("FF F1 00 80 2F 5F FC"));  // Main, 96, 2
  EXPECT_EQ(HeaderFor(Hex("21 90"), 371), Hex("FF F1 CC 80 2F 5F FC"));  // LTP, 48, 2
  // An explicit 48,000 Hz takes the index that ADTS has for it.
  const Bytes explicitRate = Bits().U(5, 2).U(4, 15).U(24, 48000).U(4, 2).ToBytes();
  EXPECT_EQ(HeaderFor(explicitRate, 371), Hex("FF F1 4C 80 2F 5F FC"));
}

// SBR at twice the core's 24 kHz, then LC; ffmpeg names the same core in its ADTS headers.
TEST(AdtsHeader, NamesTheCoreWhereSbrOrPsIsSignalledFirst) {
  EXPECT_EQ(HeaderFor(Bits().U(5, 5).U(4, 6).U(4, 2).U(4, 3).U(5, 2).ToBytes(), 371),
            Hex("FF F1 58 80 2F 5F FC"));
  EXPECT_EQ(HeaderFor(Bits().U(5, 29).U(4, 6).U(4, 1).U(4, 3).U(5, 2).ToBytes(), 371),
            Hex("FF F1 58 40 2F 5F FC"));
}

TEST(AdtsHeader, KeepsEachValueWithinItsField) {
  EXPECT_EQ(HeaderFor(Hex("12 10"), 8184), Hex("FF F1 50 83 FF FF FC"));
  EXPECT_EQ(HeaderFor(Hex("12 10"), 8185), Hex("FF F1 50 80 00 1F FC"));
  EXPECT_EQ(HeaderFor(Hex("10 78"), 371), Hex("FF F1 41 C0 2F 5F FC"));  // 15 for channels
}

// profile_ObjectType names only the types from Main to LTP, and sampling_frequency_index only the
// rates of the table.
TEST(AdtsHeader, IsNoneForATypeOrARateThatItCannotName) {
  const Bytes configs[] = {
      Bits().U(5, 31).U(6, 7).U(4, 3).U(4, 2).ToBytes(),          // ELD
      Hex("F9 48 24 21 1C C0 18 50 00 20 00 97 08 47 30 B0"),     // USAC
      Bits().U(5, 17).U(4, 3).U(4, 2).ToBytes(),                  // error-resilient LC
      Bits().U(5, 6).U(4, 3).U(4, 2).ToBytes(),                   // Scalable
      Bits().U(5, 0).U(4, 3).U(4, 2).ToBytes(),                   // no type
      Bits().U(5, 5).U(4, 6).U(4, 2).U(4, 3).U(5, 23).ToBytes(),  // SBR on LD
      Bits().U(5, 2).U(4, 15).U(24, 46000).U(4, 2).ToBytes(),
      Bits().U(5, 2).U(4, 13).U(4, 2).ToBytes(),  // a reserved index
  };
  for (const Bytes& config : configs) EXPECT_EQ(HeaderFor(config, 371, 48000, 2), Bytes{});
}

TEST(AdtsHeader, TakesAStreamWithoutConfigurationForLowComplexity) {
  EXPECT_EQ(HeaderFor({}, 371, 96000, 2), Hex("FF F1 40 80 2F 5F FC"));
  EXPECT_EQ(HeaderFor({}, 371, 8000, 1), Hex("FF F1 6C 40 2F 5F FC"));
  for (const double rate : {0.0, 7350.0, 44100.5}) EXPECT_EQ(HeaderFor({}, 371, rate, 2), Bytes{});
}

}  // namespace
}  // namespace test
