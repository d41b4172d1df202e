// What the tests of the exported functions share.
#pragma once

#include <gmock/gmock.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "tests/support/movie_builder.h"

// The call gives `result`, having printed exactly the further arguments through `host`.
#define EXPECT_REFUSED(call, result, ...)                                  \
  do {                                                                     \
    EXPECT_EQ(call, result);                                               \
    EXPECT_THAT(host.TakeMessages(), ::testing::ElementsAre(__VA_ARGS__)); \
  } while (false)

namespace test {

constexpr int32_t kOk = MP4DMUX_OK;
constexpr int32_t kError = MP4DMUX_ERROR;

constexpr size_t kOffer = 16384;  // a push passes at most this much, unless a NAL unit is longer

// Samples of the built tracks last 1/32 s, so that every time is exact.
constexpr int64_t kSampleTicks = MP4DMUX_TICKS_PER_SECOND / 32;

Track Video(const std::vector<Bytes>& samples);  // H.264
Track Audio(const std::vector<Bytes>& samples);  // AAC-LC, 32 kHz, stereo
Track Pcm(const SoundEntryFields& entry, const std::vector<Bytes>& chunks, size_t frameSize);

Bytes StartCoded(const std::vector<Bytes>& units);

std::vector<Bytes> From(const std::vector<Bytes>& samples, size_t first, size_t count = SIZE_MAX);
std::vector<Bytes> Then(std::vector<Bytes> samples, const std::vector<Bytes>& more);

// Compares without printing thousands of bytes.
testing::AssertionResult Same(const std::vector<Bytes>& actual, const std::vector<Bytes>& expected);

inline Bytes BytesAt(const void* data, size_t size) {
  return {static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size};
}

// Records are compared as bytes, which takes in their reserved fields.
template <typename Record>
Bytes Raw(const Record& record) {
  return BytesAt(&record, sizeof record);
}

// A test that runs in push and pull mode, gathered and by direct copy.
class ModeTest : public testing::TestWithParam<ParserOptions> {
 protected:
  FakeHost host;
  ParserOptions options = GetParam();
};
std::string ModeName(const testing::TestParamInfo<ParserOptions>& info);

// The same for what only push mode can show.
constexpr ParserOptions kPushModes[] = {{}, {.directCopy = true}};

}  // namespace test
