// Every clip, read as hosts read it, against what ffprobe finds in it.

#include "tests/support/clips.h"

#include <algorithm>

#include "tests/api/fixtures.h"

namespace test {
namespace {

using testing::IsEmpty;

// A time stamp in ticks, from the exact time in units of 100 ns: 2.7 ticks a unit, rounded.
int64_t StampTicks(int64_t units) { return (units * 27 + 5) / 10; }

class Reading : public ClipTest {
 protected:
  Reading() {
    std::ranges::copy_if(clip.streams, std::back_inserter(streams),
                         [](const ClipStream& s) { return s.IsVideo() || s.IsAudio(); });
  }

  int32_t StreamCount() const { return static_cast<int32_t>(streams.size()); }
  const ClipStream& Stream(int32_t number) const { return streams[static_cast<size_t>(number)]; }

  std::vector<Bytes> Packets(const ClipStream& stream) const {
    std::vector<Bytes> packets;
    for (const ClipPacket& packet : stream.packets) packets.push_back(clip.BytesOf(packet));
    return packets;
  }

  // ffprobe cuts chunks of audio frames in its own way, so those are compared end to end.
  static void ExpectBytes(const ClipStream& stream, const std::vector<Bytes>& actual,
                          const std::vector<Bytes>& expected) {
    if (stream.IsChunked()) {
      EXPECT_TRUE(Same({Join(actual)}, {Join(expected)}));
    } else {
      EXPECT_TRUE(Same(actual, expected));
    }
  }

  // `samples` are the stream `parts` times over, and each part starts at 0.
  void ExpectStream(const ClipStream& stream, const std::vector<Sample>& samples, size_t parts) {
    SCOPED_TRACE(testing::Message() << "track " << stream.trackId);
    const std::vector<Bytes> once = Packets(stream);
    ExpectBytes(stream, BytesOf(samples), parts == 1 ? once : Then(once, once));
    if (stream.IsChunked() || samples.size() != parts * once.size()) return;

    for (size_t i = 0; i < samples.size(); ++i) {
      const Sample& sample = samples[i];
      const ClipPacket& packet = stream.packets[i % once.size()];
      EXPECT_TRUE(!stream.IsVideo() || sample.IsSync() == packet.key) << i;
      const int64_t units = stream.TimeUnits(packet.pts);
      EXPECT_EQ(sample.timeValid, units >= 0) << i;
      EXPECT_EQ(sample.startTime, StampTicks(units)) << i;
      EXPECT_EQ(sample.time, units >= 0 ? units * 27 / 10 : -1) << i;
    }
  }

  // Push mode reads all streams with one parser; pull mode takes one for each.
  void ExpectAllStreams(FakeHost& host, const ParserOptions& options, size_t parts, bool sleeps) {
    SCOPED_TRACE(options);
    const int32_t atOnce = options.pull ? 1 : StreamCount();
    for (int32_t first = 0; first < StreamCount(); first += atOnce) {
      HostParser parser(host, options);
      for (int32_t n = first; n < first + atOnce; ++n) ASSERT_EQ(parser.Add(n), kOk);
      Outcome outcome = Outcome::kMore;
      while (outcome == Outcome::kMore) {
        ASSERT_TRUE(!sleeps || (parser.Sleep() == kOk && parser.Wake() == kOk));
        outcome = parser.Step();
      }
      EXPECT_EQ(outcome, Outcome::kEnd);
      for (int32_t n = first; n < first + atOnce; ++n) {
        ExpectStream(Stream(n), parser[n].samples, parts);
      }
    }
    EXPECT_THAT(host.TakeMessages(), IsEmpty());
  }

  std::vector<ClipStream> streams;
};

TEST_P(Reading, DescribesTheStreams) {
  FakeHost host(BackEnd::kPlainFiles);
  ASSERT_EQ(host.Open(clip.path), kOk);
  ASSERT_EQ(host.FileInfo().streamCount, StreamCount());
  EXPECT_EQ(+host.FileInfo().totalSize, clip.bytes.size());
  double tick = 1e-6;  // of the coarsest time base, on which ffprobe places an empty edit
  for (int32_t n = 0; n < StreamCount(); ++n) {
    SCOPED_TRACE(n);
    const ClipStream& stream = Stream(n);
    const stream_info_struct info = host.Info(n);
    EXPECT_EQ(+info.trackId, stream.trackId);
    EXPECT_EQ(host.Format(n).streamType < MP4DMUX_STREAM_FIRST_AUDIO, stream.IsVideo());
    EXPECT_EQ(+info.width, stream.width);
    EXPECT_EQ(+info.height, stream.height);
    EXPECT_EQ(+info.sampleRate, stream.sampleRate);
    EXPECT_EQ(+info.sampleCount,
              stream.IsChunked() ? static_cast<size_t>(stream.duration) : stream.packets.size());
    EXPECT_NEAR(+info.duration, stream.Seconds(stream.PlayedDuration()), 1e-6);
    tick = std::max(tick, stream.Seconds(1));
  }
  EXPECT_NEAR(+host.FileInfo().duration, clip.LatestEnd(), tick);
}

TEST_P(Reading, GivesEverySampleInEveryWay) {
  for (const BackEnd backEnd : kBackEnds) {
    for (const NameWidth width : kNameWidths) {
      SCOPED_TRACE(testing::Message() << backEnd << ", " << width);
      FakeHost host(backEnd);
      ASSERT_EQ(host.Open(host.AddFile(clip.name, clip.bytes), width), kOk);
      for (const ParserOptions& mode : kDeliveryModes) ExpectAllStreams(host, mode, 1, false);
    }
  }
}

TEST_P(Reading, GivesEverySampleOfAList) {
  for (const BackEnd backEnd : kBackEnds) {
    SCOPED_TRACE(backEnd);
    FakeHost host(backEnd);
    ASSERT_EQ(host.Open(host.AddList({clip.bytes, clip.bytes})), kOk);
    for (const ParserOptions& mode : kDeliveryModes) ExpectAllStreams(host, mode, 2, false);
  }
}

TEST_P(Reading, GivesEverySampleWithShortReadsAndASleepBeforeEachStep) {
  size_t turn = 0;
  for (const BackEnd backEnd : kBackEnds) {
    SCOPED_TRACE(backEnd);
    FakeHost host(backEnd);
    if (backEnd == BackEnd::kIoStruct) host.maxRead = 999;
    ASSERT_EQ(host.Open(host.AddList({clip.bytes, clip.bytes}), NameWidth::kWide), kOk);
    ExpectAllStreams(host, kDeliveryModes[turn++], 2, true);
  }
}

// The packet that is shown as number `shown`. Fragments keep their decode order.
size_t FoundPacket(const Clip& clip, const ClipStream& stream, size_t shown) {
  std::vector<ClipPacket> sorted = stream.packets;
  std::ranges::sort(sorted, {}, &ClipPacket::pts);
  const auto found = std::ranges::find(stream.packets, sorted[shown].pts, &ClipPacket::pts);
  return clip.IsFragmented() ? shown : static_cast<size_t>(found - stream.packets.begin());
}

// A picture that is shown before the sync sample ahead of it needs the one before that.
size_t StartPacket(const ClipStream& stream, size_t found) {
  size_t start = found;
  while (!stream.packets[start].key || stream.packets[start].pts > stream.packets[found].pts) {
    --start;
  }
  return start;
}

TEST_P(Reading, ResumesAtTheSyncSampleAfterASeek) {
  size_t turn = 0;
  for (const BackEnd backEnd : kBackEnds) {
    FakeHost host(backEnd);
    ASSERT_EQ(host.Open(host.AddList({clip.bytes, clip.bytes})), kOk);
    for (int32_t n = 0; n < StreamCount(); ++n) {
      const ClipStream& stream = Stream(n);
      const std::vector<Bytes> packets = Packets(stream);
      const size_t perPart = host.Info(n).sampleCount / 2;
      const size_t last = stream.IsChunked() ? 0 : packets.size() - 1;

      HostParser parser(host, kDeliveryModes[turn++ % 4]);
      ASSERT_EQ(parser.Add(n), kOk);
      for (const size_t shown : {last, size_t{0}, last * 3 / 5}) {
        for (const size_t base : {perPart, size_t{0}}) {
          SCOPED_TRACE(testing::Message() << backEnd << ", " << n << ": " << base + shown);
          ASSERT_EQ(parser.Seek({n, static_cast<int64_t>(base + shown)}), kOk);
          const size_t found = FoundPacket(clip, stream, shown);
          const size_t start = StartPacket(stream, found);
          EXPECT_EQ(+parser.sought.foundSample, base + shown);
          EXPECT_EQ(+parser.sought.foundDecodeSample, base + found);
          EXPECT_EQ(+parser.sought.startDecodeSample, base + start);

          parser[n].samples.clear();
          EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
          if (!stream.IsChunked()) {
            ASSERT_THAT(parser[n].samples, testing::Not(IsEmpty()));
            EXPECT_EQ(+parser.sought.startTime, parser[n].samples[0].startTime);
          }
          const std::vector<Bytes> rest = From(packets, start);
          ExpectBytes(stream, parser.BytesOf(n), base == 0 ? Then(rest, packets) : rest);
        }
      }
    }
  }
}

// No seek by time tells apart samples that stand at one time, as ffmpeg writes some audio when it
// makes a fragment of every frame.
bool SharesItsTime(const std::vector<Sample>& samples, size_t i) {
  return (i > 0 && samples[i - 1].time == samples[i].time) ||
         (i + 1 < samples.size() && samples[i + 1].time == samples[i].time);
}

// Each stream stands where ffprobe places it against the others, its edit list applied. Samples
// before the start, which an edit leaves out of the presentation, come with times below 0.
TEST_P(Reading, StartsEachStreamWhereTheMovieTimeLinePlacesIt) {
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile(clip.name, clip.bytes)), kOk);
  for (int32_t n = 0; n < StreamCount(); ++n) {
    HostParser parser(host, {.pull = true});
    ASSERT_EQ(parser.Add(n), kOk);
    ASSERT_EQ(parser.ReadAll(), Outcome::kEnd);
    ASSERT_THAT(parser[n].samples, testing::Not(IsEmpty()));
    int64_t first = INT64_MAX;
    for (const Sample& sample : parser[n].samples) first = std::min(first, sample.startTime);
    const ClipStream& stream = Stream(n);
    const int64_t earliest = std::ranges::min(stream.packets, {}, &ClipPacket::pts).pts;
    EXPECT_EQ(first, StampTicks(stream.TimeUnits(earliest))) << n;
  }
}

// A host that seeks to a time it was given, truncated or rounded, gets the sample of that time
// again.
TEST_P(Reading, FindsEachSampleAtTheTimeItWasDeliveredWith) {
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile(clip.name, clip.bytes)), kOk);
  for (int32_t n = 0; n < StreamCount(); ++n) {
    HostParser parser(host, {.pull = true});
    ASSERT_EQ(parser.Add(n), kOk);
    ASSERT_EQ(parser.ReadAll(), Outcome::kEnd);
    const std::vector<Sample> samples = std::exchange(parser[n].samples, {});
    for (size_t i = 0; i < samples.size(); ++i) {
      for (const int64_t ticks : {samples[i].time, samples[i].startTime}) {
        if (!samples[i].timeValid || ticks <= 0) continue;
        SCOPED_TRACE(testing::Message() << "stream " << n << ", sample " << i << " at " << ticks);
        const double seconds = static_cast<double>(ticks) / MP4DMUX_TICKS_PER_SECOND;
        ASSERT_EQ(parser.Seek({.stream = n, .seconds = seconds, .exact = true}), kOk);
        ASSERT_EQ(parser.Step(), Outcome::kMore);
        EXPECT_EQ(parser[n].samples.back().time, samples[i].time);
        EXPECT_EQ(parser.sought.foundTime, parser[n].samples.back().startTime);
        if (!SharesItsTime(samples, i)) {
          EXPECT_EQ(parser[n].samples.back().bytes, samples[i].bytes);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, Reading, testing::ValuesIn(ClipNames()), ClipTestName);

}  // namespace
}  // namespace test
