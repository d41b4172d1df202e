// Instances share nothing. The thread sanitizer is the better judge of that: scripts/examine.

#include <gmock/gmock.h>

#include <thread>

#include "tests/robustness/recordings.h"
#include "tests/support/clips.h"

namespace test {
namespace {

// The samples of all streams, from the start and again after a seek.
StreamSamples Read(FakeHost& host, const Path& path) {
  StreamSamples samples;
  EXPECT_EQ(host.Open(path), MP4DMUX_OK) << path;
  HostParser parser(host, {.inbandVideoHeaders = true, .adtsHeaders = true, .convertPcm = true});
  const int32_t streams = host.FileInfo().streamCount;
  for (int32_t stream = 0; stream < streams; ++stream) EXPECT_EQ(parser.Add(stream), MP4DMUX_OK);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_EQ(parser.Seek({.sample = 1}), MP4DMUX_OK);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  for (int32_t stream = 0; stream < streams; ++stream) samples.push_back(parser.BytesOf(stream));
  mp4DemuxClose(host.instance);
  return samples;
}

std::vector<StreamSamples> ReadEverything() {
  std::vector<StreamSamples> readings;
  FakeHost disk(BackEnd::kPlainFiles);
  for (const std::string& name : ClipNames()) readings.push_back(Read(disk, ClipPath(name)));
  for (const Recording& recording : Recordings()) {
    FakeHost host;
    readings.push_back(Read(host, recording.AddTo(host)));
  }
  return readings;
}

TEST(Threads, EightReadWhatOneReads) {
  std::vector<StreamSamples> readings[8];
  {
    std::vector<std::jthread> threads;
    for (auto& reading : readings) threads.emplace_back([&reading] { reading = ReadEverything(); });
  }
  // Last, so that whatever is set up on first use has been raced for.
  const std::vector<StreamSamples> alone = ReadEverything();
  for (const auto& reading : readings) EXPECT_TRUE(reading == alone);
}

}  // namespace
}  // namespace test
