/*
 * Builds small movies, opens them through a fake host and checks what a parser delivers: bytes,
 * records, times and inserted headers, and what happens when memory or a copy fails or when a
 * seek, query or sleep comes between. Delivery runs in each of kDeliveryModes and MidSample in
 * each of kPushModes, whereas the Push and Pull tests set their own mode. A test first opens a
 * file on the host, then adds a stream to a HostParser, and only then pushes, steps or reads.
 */
#include "tests/api/fixtures.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// What putInfo returns when it refuses a record.
constexpr uint32_t kFailedFetch = 0xFFFFFFFF;

// An ADTS header for a sample of Audio().
Bytes WithAdts(const Bytes& sample) {
  // The length counts the 7 bytes of the header too and sits 13 bits up in the last four of them.
  // A sample of 25 bytes gives 32, and so the word 0x80041FFC; an empty one still gives 7.
  const auto length = std::ssize(sample) + 7;
  return Cat(Hex("FF F1 54"), U32(0x80001FFC | length << 13), sample);
}

// ReadAll makes a new parser on each call, so a test can change the options between two calls and
// read the same open file again.
class Delivery : public ModeTest {
 protected:
  // Everything of stream 0 of the open file.
  std::vector<Sample> ReadAll() {
    HostParser parser(host, options);
    // An empty result makes the caller's check of the samples fail.
    if (parser.Add(0) != kOk) return {};
    EXPECT_REFUSED(parser.ReadAll(), Outcome::kEnd);
    // The end has to last: a further step reports it again.
    EXPECT_EQ(parser.Step(), Outcome::kEnd);
    return parser[0].samples;
  }
};

// The second and fourth samples are larger than one offer, so they arrive in pieces, yet the size
// in both records must be that of the whole sample.
TEST_P(Delivery, FillsBothRecordsFromASamplesFirstPiece) {
  Track track = Video(Samples({100, 3 * kOffer, 100, 40000}));
  track.syncSamples = {{1, 4}};
  const MovieFile file = Movie({track});
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", file)), kOk);
  const std::vector<Sample> samples = ReadAll();
  ASSERT_TRUE(Same(BytesOf(samples), track.samples));

  for (uint32_t i = 0; i < 4; ++i) {
    sample_info_struct info{};
    info.data = samples[i].info.data;
    info.size = static_cast<uint32_t>(track.samples[i].size());
    // syncSamples counts from 1, so its 1 and 4 are i = 0 and i = 3 here. Those two carry 8 more
    // in their flags than the others.
    info.flags = i == 0 || i == 3 ? 13 : 5;
    // The first push starts at the head of the file, whereas pull mode begins with a seek.
    info.position = i == 0 && !options.pull ? 0 : file.offsets[0][i];
    info.position2 = info.position;
    info.time = i * kSampleTicks;
    // Comparing the raw records also requires the fields that are not set above to be 0.
    EXPECT_EQ(Raw(samples[i].info), Raw(info)) << i;

    timestamp_info_struct stamp{};
    stamp.startTime = i * kSampleTicks;
    stamp.endTime = (i + 1) * kSampleTicks;
    stamp.size = info.size;
    stamp.startTimeValid = 1;
    EXPECT_EQ(Raw(samples[i].stamp), Raw(stamp)) << i;
  }
}

TEST_P(Delivery, RoundsStampsButCutsTheSamplesTime) {
  // A sample lasts 9,765.625 units of 100 ns: 9,765 of them are 26,365.5 ticks, 19,531 are
  // 52,733.7.
  const Track track{.timescale = 1024, .samples = Samples(3, 10), .duration = 1};
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({track}))), kOk);
  const std::vector<Sample> samples = ReadAll();
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[2].time, 52733);
  EXPECT_EQ(samples[2].startTime, 52734);
  // The units are cut before they become ticks: 29,296 x 2.7 is 79,099.2, whereas the uncut
  // 29,296.875 would give 79,101.6.
  EXPECT_EQ(samples[2].endTime, 79099);  // 29,296 units
}

TEST_P(Delivery, FlagsTimesBeforeTheEditAsNotValid) {
  Track track = Audio(Samples(3, 10));
  // The edit starts where the third sample does, so that one is at 0 and the two ahead of it lie
  // before the presentation. Their time is the fixed value -1, not a negative count of ticks.
  track.editStart = 2000;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({track}))), kOk);
  const std::vector<Sample> samples = ReadAll();
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_FALSE(samples[1].timeValid);
  EXPECT_EQ(samples[1].time, -1);
  EXPECT_TRUE(samples[2].timeValid);
  EXPECT_EQ(samples[2].time, 0);
}

TEST_P(Delivery, PutsStartCodesAndParameterSetsIntoH264) {
  // Units on either side of each size at which an offer has to grow.
  std::vector<std::vector<Bytes>> pictures = {{AvcIdrSlice()}};
  for (const size_t size : {kOffer - 5, kOffer - 4, kOffer - 3, kOffer, 3 * kOffer - 2}) {
    pictures.push_back(Samples({size, 9, size / 2}));
  }
  for (const uint8_t lengthSize : {uint8_t{2}, uint8_t{4}}) {
    Track track = Video({});
    track.entry = VisualEntry({.children = AvcC({.lengthSize = lengthSize})});
    track.syncSamples = {{1, 4}};
    std::vector<Bytes> expected;
    for (const std::vector<Bytes>& units : pictures) {
      track.samples.push_back(AvcSample(units, lengthSize));
      // Tells the first and fourth pictures, as in syncSamples, by how many are in the list
      // already, so it has to be worked out before the push_back below.
      const bool sync = expected.empty() || expected.size() == 3;
      expected.push_back(StartCoded(sync ? Then({AvcSps(), AvcPps()}, units) : units));
    }
    host.Free();
    host.settings.fileSize = 0;
    ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({track}))), kOk);

    options.inbandVideoHeaders = true;
    // Reads of 1000 bytes end inside most of the larger units, and the output must not depend on
    // that. The limit stays in force for the ADTS check after the loop.
    for (const size_t maxRead : {SIZE_MAX, size_t{1000}}) {
      SCOPED_TRACE(testing::Message() << +lengthSize << ", reads of " << maxRead);
      host.maxRead = maxRead;
      EXPECT_TRUE(Same(BytesOf(ReadAll()), expected));
    }
    options.inbandVideoHeaders = false;
    // ADTS headers are for AAC alone; asking for them must leave H.264 as it is stored.
    options.adtsHeaders = true;
    EXPECT_TRUE(Same(BytesOf(ReadAll()), track.samples));
  }
}

TEST_P(Delivery, PutsAdtsHeadersBeforeAac) {
  const std::vector<Bytes> stored = Samples({25, 0, 371, 0});
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Audio(stored)}))), kOk);
  // The reverse case: in-band video headers must not touch audio.
  options.inbandVideoHeaders = true;
  EXPECT_TRUE(Same(BytesOf(ReadAll()), stored));

  options.adtsHeaders = true;
  const std::vector<Sample> samples = ReadAll();
  ASSERT_TRUE(Same(BytesOf(samples),
                   {WithAdts(stored[0]), WithAdts({}), WithAdts(stored[2]), WithAdts({})}));
  // The empty sample ahead of this one still takes up its own duration.
  EXPECT_EQ(samples[2].startTime, 2 * kSampleTicks);
}

// A sample is handed out whole or not at all, also where its NAL units get start codes.
TEST_P(Delivery, HandsOutNoSampleThatTheFileCutsOff) {
  const Bytes unit = Samples(1, 500)[0];
  Track track = Video({AvcSample({AvcIdrSlice()}), AvcSample({unit})});
  track.syncSamples = {{1}};
  // With the moov first, the cut takes its 100 bytes from the end of the media data. The index
  // survives and still lists the second sample, which has lost its tail.
  const MovieFile file = Movie({track}, {.moovFirst = true});
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Slice(file.bytes, 0, file.Size() - 100))), kOk);
  for (const bool inband : {false, true}) {
    options.inbandVideoHeaders = inband;
    EXPECT_EQ(ReadAll().size(), 1u) << "in-band headers " << inband;
  }
}

TEST_P(Delivery, GivesEachEmptySampleOnce) {
  const std::vector<size_t> cases[] = {
      {0, 50, 0, 50},
      {50, 0, 0, 0, 0, 0, 20000, 20000, 20000},
      {kOffer, 0, kOffer, 0, kOffer},
      {50, 0},  // at the very end of the media data
      {20000, 0, 0},
      {0, 0},
  };
  for (const std::vector<size_t>& sizes : cases) {
    SCOPED_TRACE(testing::PrintToString(sizes));
    const std::vector<Bytes> stored = Samples(sizes);
    // With the moov first, the media data ends the file, so an empty sample at its end has no byte
    // after it that could prompt its delivery.
    for (const bool moovFirst : {false, true}) {
      host.Free();
      host.settings.fileSize = 0;
      const Bytes file = Movie({Video(stored)}, {.moovFirst = moovFirst}).bytes;
      ASSERT_EQ(host.Open(host.AddFile("a.mp4", file)), kOk);
      const std::vector<Sample> samples = ReadAll();
      EXPECT_TRUE(Same(BytesOf(samples), stored));
      for (int64_t time = 0; const Sample& sample : samples) {
        // Compares with the time before the step and then moves on, so an empty sample that is
        // dropped or given twice also shows as a shifted time.
        EXPECT_EQ(sample.startTime, std::exchange(time, time + kSampleTicks));
      }

      mp4DemuxClose(host.instance);
      // In a list, the empty samples at the end of one part meet those at the start of the next,
      // and each must still come once.
      ASSERT_EQ(host.Open(host.AddList({file, file})), kOk);
      EXPECT_TRUE(Same(BytesOf(ReadAll()), Then(stored, stored)));
    }
  }
}

TEST_P(Delivery, GivesAnEmptySampleOfH264WithStartCodes) {
  // The second sample is empty and not a sync sample, so it must stay empty, without even a start
  // code. The first is an ordinary picture and is left out of the comparison.
  Track track = Video({AvcSample({AvcIdrSlice()}), {}, AvcSample({AvcPSlice()}), {}});
  track.syncSamples = {{1, 4}};
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({track}))), kOk);
  options.inbandVideoHeaders = true;
  // An empty sync sample gets the parameter sets all the same.
  EXPECT_TRUE(Same(From(BytesOf(ReadAll()), 1),
                   {{}, StartCoded({AvcPSlice()}), StartCoded({AvcSps(), AvcPps()})}));
}

TEST_P(Delivery, GathersALargeSampleInLinearTime) {
  const Bytes large = Fill(32 * kOffer, 7);
  const Bytes file = Movie({Video({large}), Pcm({.format = "twos"}, {large}, 4)}).bytes;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", file)), kOk);
  options.convertPcm = true;
  for (const int32_t stream : {0, 1}) {
    HostParser parser(host, options);
    ASSERT_EQ(parser.Add(stream), kOk);
    host.bytesAllocated = 0;
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_TRUE(Same(parser.BytesOf(stream), {large}));
    // The limit tells growth by a factor from growth by a fixed step. Adding one offer at a time
    // up to 32 would allocate 1 + 2 + ... + 32 = 528 offers, 16.5 times the sample, against the 5
    // allowed. Video that is copied directly needs no buffer at all.
    EXPECT_LE(host.bytesAllocated, options.directCopy && stream == 0 ? 0 : 5 * large.size());

    // The buffer is kept for the next sample.
    host.bytesAllocated = 0;
    ASSERT_EQ(parser.Seek({stream}), kOk);
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_EQ(host.bytesAllocated, 0u);
  }
}

TEST_P(Delivery, FailsUntilSoughtIfTheBytesHaveNowhereToGo) {
  const std::vector<Bytes> stored = Samples({2 * kOffer, 100});
  const Bytes file = Movie({Video(stored), Pcm({.format = "sowt"}, stored, 4)}).bytes;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", file)), kOk);
  options.convertPcm = true;
  for (const int32_t stream : {0, 1}) {
    HostParser parser(host, options);
    ASSERT_EQ(parser.Add(stream), kOk);
    ASSERT_EQ(parser.Seek({stream}), kOk);
    if (options.directCopy) {
      host.copy.FailAt(1);
      // Video is copied piece by piece, so the failing call is for one offer. PCM to be converted
      // is gathered first, so its call is for the whole sample of two offers.
      EXPECT_REFUSED(parser.ReadAll(), Outcome::kFailed,
                     stream == 0 ? "Unable to copy 16384 bytes to stream bufstream"
                                 : "Unable to copy 32768 bytes to stream bufstream");
    } else if (stream == 0 && !options.pull) {
      // A pushed sample is gathered where it was read, and needs no memory of its own.
      host.allocation.FailFrom(1);
      // Reading to the end while allocations keep failing shows that none was needed. Heal has to
      // come before the next stream, which does allocate.
      EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
      EXPECT_TRUE(Same(parser.BytesOf(stream), stored));
      host.allocation.Heal();
      continue;
    } else {
      host.allocation.FailAt(1);
      EXPECT_REFUSED(parser.ReadAll(), Outcome::kFailed,
                     "Unable to allocate 16384 bytes for a sample buffer");
    }
    // The failure lasts although only one call was made to fail; going on would deliver a sample
    // with a hole. The seek below clears it.
    EXPECT_REFUSED(parser.Step(), Outcome::kFailed);
    EXPECT_THAT(parser[stream].samples, IsEmpty());

    ASSERT_EQ(parser.Seek({stream}), kOk);
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_TRUE(Same(parser.BytesOf(stream), stored));
  }
}

TEST_P(Delivery, FailsAtOnceIfAnInsertedHeaderHasNowhereToGo) {
  const Bytes file = Movie({Video({AvcSample({AvcIdrSlice()})}), Audio(Samples(1, 10))}).bytes;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", file)), kOk);
  // Unlike a plain pushed video sample, one with an inserted header needs memory in push mode too,
  // since the header and the sample do not lie together in the file.
  options.inbandVideoHeaders = options.adtsHeaders = true;
  for (const int32_t stream : {0, 1}) {
    HostParser parser(host, options);
    ASSERT_EQ(parser.Add(stream), kOk);
    (options.directCopy ? host.copy : host.allocation).FailAt(1);
    EXPECT_EQ(parser.Step(), Outcome::kFailed);
    EXPECT_THAT(parser[stream].samples, IsEmpty());
    // The header is the first thing to be copied, so a failure there must leave nothing behind in
    // the host's stream.
    EXPECT_THAT(parser[stream].copied, IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Delivery, testing::ValuesIn(kDeliveryModes), ModeName);

// A parser that stands inside the second sample of a stream, be it video or converted PCM.
class MidSample : public ModeTest {
 protected:
  void SetUp() override {
    const Bytes file = Movie({Video(stored), Pcm({.format = "sowt"}, stored, 4)}).bytes;
    ASSERT_EQ(host.Open(host.AddFile("a.mp4", file)), kOk);
    // Conversion makes the parser gather the PCM, so both streams have a partly gathered sample to
    // lose or keep.
    options.convertPcm = true;
  }

  // Reads until the first sample is out, then pushes into the second, which is three offers long
  // and so cannot be finished by one push.
  static void PushIntoTheSecondSample(HostParser& parser, int32_t stream) {
    ASSERT_EQ(parser.Add(stream), kOk);
    while (parser[stream].samples.empty()) ASSERT_GT(parser.Push(), 0);
    ASSERT_GT(parser.Push(), 0);
    if (stream == 1) {  // the video sample comes first, and is passed an offer at a time
      // With the push above this makes four: three pass the video's second sample and the fourth
      // enters that of the PCM.
      for (int push = 0; push < 3; ++push) ASSERT_GT(parser.Push(), 0);
    }
  }

  const std::vector<Bytes> stored = Samples({100, 3 * kOffer, 200});
};

TEST_P(MidSample, AStreamThatIsAddedThereStartsWithTheNextSample) {
  for (const int32_t stream : {0, 1}) {
    for (const bool removed : {false, true}) {
      SCOPED_TRACE(testing::Message() << stream << (removed ? ", removed" : ", replaced"));
      HostParser parser(host, options);
      PushIntoTheSecondSample(parser, stream);
      if (removed) {
        ASSERT_EQ(parser.Remove(stream), kOk);
        // With no stream added, a push must still move ahead through the file.
        ASSERT_GT(parser.Push(), 0);
      }
      ASSERT_EQ(parser.Add(stream), kOk);
      EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
      // Only the third sample is left: the start of the second went to the former stream, and the
      // new one must not get its tail.
      EXPECT_TRUE(Same(parser.BytesOf(stream), From(stored, 2)));
    }
  }
}

TEST_P(MidSample, ASeekDropsWhatWasGathered) {
  for (const int32_t stream : {0, 1}) {
    HostParser parser(host, options);
    PushIntoTheSecondSample(parser, stream);
    // Samples count from 0 here, so this goes back to the start of the second. The seek names
    // stream 0 even when only the PCM is added, and must drop the PCM's gathered bytes as well, or
    // they would come twice.
    ASSERT_EQ(parser.Seek({.stream = 0, .sample = 1}), kOk);
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_TRUE(Same(parser.BytesOf(stream), stored));
  }
}

TEST_P(MidSample, ASyncQueryKeepsIt) {
  for (const int32_t stream : {0, 1}) {
    HostParser parser(host, options);
    PushIntoTheSecondSample(parser, stream);
    // Whether the query succeeds or fails, neither the place in the file nor the gathered bytes
    // may change.
    EXPECT_EQ(parser.Seek({.syncAfter = true}), kOk);
    EXPECT_EQ(parser.Seek({.syncBefore = true}), kError);
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_TRUE(Same(parser.BytesOf(stream), stored));
  }
}

TEST_P(MidSample, ASeekThatFindsNothingKeepsIt) {
  for (const int32_t stream : {0, 1}) {
    HostParser parser(host, options);
    PushIntoTheSecondSample(parser, stream);
    // 100 seconds lies past the end of the stream. The failed search must not move the parser,
    // which then finishes the second sample.
    EXPECT_REFUSED(parser.Seek({.stream = stream, .seconds = 100}), kError,
                   "Unable to find sample");
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_TRUE(Same(parser.BytesOf(stream), stored));
  }
}

// Push modes only, since the fixture finds its place by counting pushes.
INSTANTIATE_TEST_SUITE_P(Modes, MidSample, testing::ValuesIn(kPushModes), ModeName);

TEST(Push, PassesAtMostOnePieceAndSaysHowFarItWent) {
  const MovieFile file = Movie({Video(Samples({100, 20000})), Audio(Samples({30, 40}))});
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", file)), kOk);
  HostParser parser(host);
  ASSERT_EQ(parser.Add(0), kOk);
  std::vector<std::pair<int64_t, size_t>> steps;
  for (int push = 0; push < 6; ++push) {
    const int32_t consumed = parser.Push();
    steps.emplace_back(consumed, parser[0].samples.size());
  }
  using testing::Pair;
  // The first push takes the head of the file and the first video sample. The second takes one
  // offer, 30 bytes of unwanted audio included, and the third the rest of the video. The fourth
  // passes the last 40 bytes of audio without a sample, and from then on 0 marks the end.
  EXPECT_THAT(steps, ElementsAre(Pair(file.mediaDataStart + 100, 1), Pair(kOffer, 1),
                                 Pair(20030 - kOffer, 2), Pair(40, 2), Pair(0, 2), Pair(0, 2)));
}

class Pull : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Video(stored)}))), kOk);
  }

  const std::vector<Bytes> stored = Samples({100, 200, 30000, 300, 30000});
  FakeHost host;
};

TEST_F(Pull, RefusesARecordOfTheWrongKindOrSize) {
  HostParser parser(host, {.pull = true});
  ASSERT_EQ(parser.Add(0), kOk);
  // Larger than either record plus one byte, so a wrongly accepted fetch would write inside it and
  // show up in the check for zeros.
  Bytes record(100);
  const auto fetch = [&](uint32_t id, void* info, uint32_t size) {
    return parser[0].putInfo(&parser[0], 0, id, info, size);
  };
  for (const auto& [id, size] : {std::pair(0xD1000u, 82u), std::pair(0xF001000u, 72u)}) {
    EXPECT_REFUSED(fetch(id, nullptr, size), kFailedFetch);
    EXPECT_REFUSED(fetch(id, record.data(), size - 1), kFailedFetch);
    EXPECT_REFUSED(fetch(id, record.data(), size + 1), kFailedFetch);
    EXPECT_REFUSED(fetch(id + 1, record.data(), size), kFailedFetch);
  }
  // A refused fetch writes nothing, and the reading below shows that it uses up no sample either.
  EXPECT_EQ(record, Zeros(100));
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), stored));
}

TEST_F(Pull, ASampleThatWasPushedWaitsForItsFetchUnlessASeekComesFirst) {
  HostParser parser(host, {.pull = true});
  ASSERT_EQ(parser.Add(0), kOk);
  ASSERT_EQ(parser.Push(), 100);
  // A query is not a seek: the pushed sample still waits, and the step below gets it.
  ASSERT_EQ(parser.Seek({.syncAfter = true}), kOk);
  ASSERT_EQ(parser.Step(), Outcome::kMore);

  ASSERT_EQ(parser.Push(), 200);
  // This seek does move, so the pushed second sample is dropped and the fourth comes next.
  ASSERT_EQ(parser.Seek({.sample = 3}), kOk);
  ASSERT_EQ(parser.Step(), Outcome::kMore);
  EXPECT_TRUE(Same(parser.BytesOf(0), {stored[0], stored[3]}));
}

TEST_F(Pull, OnceAPushHasReportedTheEndSoDoesAFetch) {
  HostParser parser(host, {.pull = true});
  ASSERT_EQ(parser.Add(0), kOk);
  while (parser.Push() > 0) continue;
  // The fetch must not start over from the first sample.
  EXPECT_EQ(parser.Step(), Outcome::kEnd);
}

TEST_F(Pull, AFetchedSampleOutlastsASeekAndASleep) {
  HostParser parser(host, {.pull = true});
  ASSERT_EQ(parser.Add(0), kOk);
  for (const int64_t sample : {0, 2}) {  // of one piece, and of two
    ASSERT_EQ(parser.Seek({.sample = sample}), kOk);
    ASSERT_EQ(parser.Step(), Outcome::kMore);
    const Sample& fetched = parser[0].samples.back();
    const auto isIntact = [&] {
      // Compares the parser's own memory with the copy made at delivery, so a buffer that was
      // reused or freed too early shows.
      return BytesAt(fetched.info.data, fetched.info.size) == fetched.bytes;
    };
    // Going to another large sample must not overwrite the one the host still holds. No step
    // follows, as a new entry in samples could leave the reference above dangling.
    ASSERT_EQ(parser.Seek({.sample = 4}), kOk);
    EXPECT_TRUE(isIntact()) << sample;
    ASSERT_EQ(parser.Sleep(), kOk);
    EXPECT_TRUE(isIntact()) << sample;
    ASSERT_EQ(parser.Wake(), kOk);
    EXPECT_TRUE(isIntact()) << sample;
  }
}

}  // namespace
}  // namespace test
