// Cuts a file short at every byte. Either the open fails and says so, or exactly those samples
// arrive that are still whole.

#include <gmock/gmock.h>

#include <algorithm>
#include <map>

#include "tests/robustness/recordings.h"

namespace test {
namespace {

class CutFile : public testing::TestWithParam<Recording> {
 protected:
  CutFile() {
    for (const std::vector<Bytes>& stream : recording.samples) {
      for (const Bytes& sample : stream) {
        const auto found = std::search(whole.begin(), whole.end(), sample.begin(), sample.end());
        if (found != whole.end()) ends[sample] = found - whole.begin() + std::ssize(sample);
      }
    }
    host.settings.openBufferSize = 1024;
  }

  std::vector<Bytes> SamplesLeft(size_t stream, ptrdiff_t size) {
    std::vector<Bytes> samples = recording.samples[stream];
    std::erase_if(samples, [&](const Bytes& sample) { return ends[sample] > size; });
    return samples;
  }

  const Recording& recording = GetParam();
  const bool isList = recording.parts.size() > 1;
  const Bytes& whole = recording.parts[isList ? 1 : 0];
  std::map<Bytes, ptrdiff_t> ends;  // of the samples in the part that is cut

  // Only plain files can differ in size. They are slow to write, so a list gets fewer cuts.
  FakeHost host{isList ? BackEnd::kPlainFiles : BackEnd::kCallbacks};
};

TEST_P(CutFile, GivesItsWholeSamplesOrIsRefused) {
  const Path path = recording.AddTo(host);
  int opens = 0;
  for (size_t size = 0; size <= whole.size(); size += isList ? 7 : 1) {
    SCOPED_TRACE(size);
    host.AddFile(isList ? "part1.mp4" : "file.mp4", Slice(whole, 0, size));
    host.settings.fileSize = size;
    ASSERT_TRUE(host.New());
    if (host.Open(path) != MP4DMUX_OK) {
      ASSERT_THAT(host.TakeMessages(), testing::ElementsAre("Unknown file type"));
      continue;
    }
    ++opens;

    // Sizes take turns with the ways of delivery.
    ParserOptions options = kDeliveryModes[size % std::size(kDeliveryModes)];
    if (isList) options.directCopy = false;  // which cannot go on after half a sample
    HostParser parser(host, options);
    const int32_t streams = options.pull ? 1 : host.FileInfo().streamCount;
    if (options.pull && host.Info(0).sampleCount == 0) continue;  // there is none to start at
    for (int32_t stream = 0; stream < streams; ++stream) ASSERT_EQ(parser.Add(stream), MP4DMUX_OK);
    ASSERT_EQ(parser.ReadAll(), Outcome::kEnd);
    for (int32_t stream = 0; stream < streams; ++stream) {
      const auto left = SamplesLeft(static_cast<size_t>(stream), static_cast<ptrdiff_t>(size));
      ASSERT_EQ(parser[stream].samples.size(), left.size());
      ASSERT_TRUE(parser.BytesOf(stream) == left);
    }
    ASSERT_FALSE(HasFailure());
  }
  EXPECT_GT(opens, 0);
}

INSTANTIATE_TEST_SUITE_P(Sweep, CutFile, testing::ValuesIn(Recordings()),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace test
