#include "demux/adts_header.h"

#include <gmock/gmock.h>

#include "tests/support/bytes.h"

namespace test {
namespace {

Bytes HeaderFor(const Bytes& config, uint32_t sampleSize, double rate = 0, uint8_t channels = 0) {
  const auto header = BuildAdtsHeader({.sampleRate = rate,
                                       .rawDecoderConfig = config.data(),
                                       .rawDecoderConfigSize = static_cast<uint32_t>(config.size()),
                                       .channels = channels},
                                      sampleSize);
  return header ? Bytes(header->begin(), header->end()) : Bytes{};
}

TEST(AdtsHeader, FollowsTheAudioSpecificConfig) {
  EXPECT_EQ(HeaderFor(Hex("12 10"), 371, 8000, 1), Hex("FF F1 50 80 2F 5F FC"));  // LC, 44.1, 2
  EXPECT_EQ(HeaderFor(Hex("11 B0"), 371), Hex("FF F1 4D 80 2F 5F FC"));           // LC, 48, 5.1
  EXPECT_EQ(HeaderFor(Hex("12"), 371), Hex("FF F1 50 00 2F 5F FC"));
}

TEST(AdtsHeader, KeepsEachValueWithinItsField) {
  EXPECT_EQ(HeaderFor(Hex("12 10"), 8184), Hex("FF F1 50 83 FF FF FC"));
  EXPECT_EQ(HeaderFor(Hex("12 10"), 8185), Hex("FF F1 50 80 00 1F FC"));
  EXPECT_EQ(HeaderFor(Hex("2A 10"), 371), Hex("FF F1 10 80 2F 5F FC"));  // object type 5
  EXPECT_EQ(HeaderFor(Hex("00 78"), 371), Hex("FF F1 C1 C0 2F 5F FC"));  // type 0, 15 for channels
}

TEST(AdtsHeader, TakesAStreamWithoutConfigurationForLowComplexity) {
  EXPECT_EQ(HeaderFor({}, 371, 96000, 2), Hex("FF F1 40 80 2F 5F FC"));
  EXPECT_EQ(HeaderFor({}, 371, 8000, 1), Hex("FF F1 6C 40 2F 5F FC"));
  for (const double rate : {0.0, 7350.0, 44100.5}) EXPECT_EQ(HeaderFor({}, 371, rate, 2), Bytes{});
}

}  // namespace
}  // namespace test
