/*
 * Checks how parsers are created, numbered, refused and freed on one demuxer instance, and how
 * large a buffer each asks for. A test opens movies built from sample lists in a fake host, makes
 * parsers on it, adds streams, steps or reads to the end, and compares the bytes received with the
 * samples that went in. Parser numbers belong to the instance, count from 1 and are reused once
 * free, so the expected numbers depend on which parsers are still alive.
 */
#include <list>

#include "tests/api/fixtures.h"

namespace test {
namespace {

class Parsers : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Video(video), Audio(audio)}))), kOk);
  }

  const std::vector<Bytes> video = Samples(32, 700, 1);
  const std::vector<Bytes> audio = Samples(32, 50, 2);
  FakeHost host;
};

TEST(Parser, ThirtyTwoReadSideBySide) {
  const std::vector<Bytes> part = Samples(16, 1500);
  for (const BackEnd backEnd : kBackEnds) {
    SCOPED_TRACE(backEnd);
    FakeHost host(backEnd);
    const Bytes file = Movie({Video(part)}).bytes;
    ASSERT_EQ(host.Open(host.AddList({file, file})), kOk);
    std::list<HostParser> parsers;
    // Sample numbers run on over both parts of 16, so parser n has 32 - n samples left and the
    // parsers end in different rounds.
    for (int32_t n = 0; n < 32; ++n) {
      HostParser& parser = parsers.emplace_back(host, kDeliveryModes[n % 4]);
      ASSERT_EQ(parser.number, n + 1);
      ASSERT_EQ(parser.Add(0), kOk);
      ASSERT_EQ(parser.Seek({.sample = n}), kOk);
    }
    const size_t blocks = host.LiveBlocks();
    // All 32 numbers are taken here, and the refused parser must not leave a block behind.
    EXPECT_REFUSED(HostParser(host).number, 0, "Unable to create an mp4 parser");
    EXPECT_EQ(host.LiveBlocks(), blocks);

    for (bool more = true; more;) {
      more = false;
      // The |= calls Step on every parser in each round, even on those at their end; || would skip
      // the rest after the first one that has more.
      for (HostParser& parser : parsers) more |= parser.Step() == Outcome::kMore;
    }
    size_t first = 0;
    for (HostParser& parser : parsers) {
      EXPECT_TRUE(Same(parser.BytesOf(0), From(Then(part, part), first++)));
    }

    // Number 5 is the only free one after this, so the next parser has to get it.
    std::next(parsers.begin(), 4)->Free();
    EXPECT_EQ(HostParser(host).number, 5);
  }
}

TEST_F(Parsers, OneThatFailsDisturbsNoOther) {
  EXPECT_REFUSED(mp4DemuxNewParser(host.instance, nullptr), 0,
                 "Invalid mp4dmux_parser_settings parameter");
  HostParser parser(host);
  ASSERT_EQ(parser.Add(0), kOk);
  host.open.FailAt(1);
  const HostParser failed(host);
  EXPECT_REFUSED(failed.number, 0);
  // The size is reported although the parser was not created: the largest sample has 700 bytes.
  EXPECT_EQ(failed.bufferSize, 700 + kOffer);
  // The failed attempt used up no number, so the next after 1 is 2.
  EXPECT_EQ(HostParser(host).number, 2);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), video));
}

TEST_F(Parsers, CloseFreesThemAll) {
  HostParser pusher(host);
  HostParser puller(host, {.pull = true});
  ASSERT_EQ(pusher.Add(0), kOk);
  ASSERT_EQ(puller.Add(1), kOk);
  ASSERT_EQ(puller.Step(), Outcome::kMore);
  // One parser is asleep and one awake when the instance is closed, and both have to give up their
  // memory and files.
  ASSERT_EQ(puller.Sleep(), kOk);
  mp4DemuxClose(host.instance);
  EXPECT_EQ(host.LiveBlocks(), 1u);  // the instance
  EXPECT_EQ(host.OpenHandles(), 0u);

  ASSERT_EQ(host.Open(host.Folder() / "a.mp4"), kOk);
  // Opening again does not revive old numbers: 1 is refused here, and then goes to a new parser.
  EXPECT_REFUSED(pusher.Push(), -1, "Invalid parser number");
  EXPECT_EQ(HostParser(host).number, 1);
}

TEST_F(Parsers, RefuseStreamsThatAreNotWellDescribed) {
  HostParser parser(host);
  for (const auto call : {mp4DemuxAddStream, mp4DemuxRemoveStream}) {
    EXPECT_REFUSED(call(host.instance, parser.number, nullptr), kError,
                   "Invalid mp4dmux_stream_settings parameter");
    // The file has streams 0 and 1. 256 would turn into 0 if it were cut to eight bits.
    for (const int32_t stream : {-1, 2, 256}) {
      // The second field is null as well, but the error names the stream, so the stream number is
      // checked first.
      const mp4dmux_stream_settings settings{stream, nullptr};
      EXPECT_REFUSED(call(host.instance, parser.number, &settings), kError,
                     "Invalid stream number, range is 0 .. 2");
    }
  }
  const mp4dmux_stream_settings settings{0, nullptr};
  EXPECT_REFUSED(mp4DemuxAddStream(host.instance, parser.number, &settings), kError,
                 "Invalid info bufstream field");
}

TEST_F(Parsers, DeliverAStreamWhileItIsAddedToItsLatestBufstream) {
  HostParser parser(host);
  ASSERT_EQ(parser.Add(1), kOk);
  // The number of audio samples serves as the clock. A failed ASSERT_GT leaves only this lambda,
  // not the test.
  const auto pushUntil = [&](size_t audioSamples) {
    while (parser[1].samples.size() < audioSamples) ASSERT_GT(parser.Push(), 0);
  };
  pushUntil(2);
  ASSERT_EQ(parser.Add(0), kOk);
  // The reference is taken now because parser[0] means the newer receiver after the next Add.
  const Receiver& replaced = parser[0];
  pushUntil(5);
  ASSERT_EQ(parser.Add(0), kOk);
  pushUntil(9);
  ASSERT_EQ(parser.Remove(0), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);

  // Video was first added after two audio samples and added again after five, so the first
  // receiver holds samples 2 to 4 and the second 5 to 8.
  EXPECT_TRUE(Same(BytesOf(replaced.samples), From(video, 2, 3)));
  EXPECT_TRUE(Same(parser.BytesOf(0), From(video, 5, 4)));
  EXPECT_TRUE(Same(parser.BytesOf(1), audio));
  EXPECT_TRUE(replaced.userPointer == nullptr);
}

TEST_F(Parsers, PullOneStreamAtATimeEachFromItsStart) {
  HostParser parser(host, {.pull = true});
  EXPECT_EQ(parser.Remove(1), kOk);
  ASSERT_EQ(parser.Add(0), kOk);
  // Removing a stream that was not added succeeds and leaves stream 0 in place, so the next two
  // calls to Add are refused.
  EXPECT_EQ(parser.Remove(1), kOk);
  EXPECT_REFUSED(parser.Add(1), kError, "Only one stream is allowed in pull mode");
  EXPECT_REFUSED(parser.Add(0), kError, "Only one stream is allowed in pull mode");
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), video));

  EXPECT_EQ(parser.Remove(0), kOk);
  // No seek is needed after the change of stream: audio starts at its first sample although the
  // video was read to the end.
  ASSERT_EQ(parser.Add(1), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(1), audio));
}

TEST_F(Parsers, APulledStreamStaysAddedIfItsFirstSeekFails) {
  HostParser parser(host, {.pull = true});
  host.seek.FailAt(1);
  // In pull mode Add itself seeks. When that fails the stream still counts as added, so a later
  // Seek is enough to read it, without a second Add.
  EXPECT_REFUSED(parser.Add(1), kError);
  EXPECT_EQ(parser.Step(), Outcome::kFailed);
  ASSERT_EQ(parser.Seek({.stream = 1}), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(1), audio));
}

uint32_t BufferSizeFor(const std::vector<Bytes>& parts, uint32_t wanted = 0) {
  FakeHost host(BackEnd::kPlainFiles);
  EXPECT_EQ(host.Open(host.AddList(parts)), kOk);
  const HostParser parser(host, {.bufferSize = wanted});
  EXPECT_NE(parser.number, 0);
  return parser.bufferSize;
}

Bytes Fragmented(const std::vector<Bytes>& samples) {
  // The movie box describes a video track without samples; their sizes appear only in the fragment
  // after it.
  return Movie({Video({})}, {.moovFirst = true,
                             .extraMoov = Box("mvex", Trex({.duration = 32})),
                             .after = Fragment({{.samples = samples}})})
      .bytes;
}

TEST(BufferSize, HoldsTheLargestSampleAndAnOffer) {
  const Bytes file = Movie({Video(Samples({10, 400})), Audio(Samples({9, 50000, 9}))}).bytes;
  // The result is the larger of the wanted size and the largest sample of any track, plus 16384:
  // 50000 + 16384 = 66384. Asking for 49999 changes nothing, and asking for 1000000 gives 1016384.
  EXPECT_EQ(BufferSizeFor({file}), 66384u);
  EXPECT_EQ(BufferSizeFor({file}, 49999), 66384u);
  EXPECT_EQ(BufferSizeFor({file}, 1000000), 1016384u);
  // When every sample is empty, a default of 0x200000 takes the place of the largest size.
  EXPECT_EQ(BufferSizeFor({Movie({Video(Samples(2, 0))}).bytes}), 0x200000 + kOffer);
}

// Start codes are put in a whole NAL unit at a time, so the buffer has to hold one.
TEST(BufferSize, AllowsForTheSamplesOfFragmentsAndOfLaterParts) {
  const Bytes large = Cat(AvcIdrSlice(), Fill(100000, 0x55));
  const std::vector<Bytes> small = {AvcSample({AvcIdrSlice()})};
  const std::vector<Bytes> both = {small[0], AvcSample({large})};
  const std::vector<Bytes> lists[] = {
      {Fragmented(both)},
      {Movie({Video(small)}).bytes, Movie({Video(both)}).bytes},
      {Fragmented(small), Fragmented(both)},
  };
  for (const std::vector<Bytes>& parts : lists) {
    FakeHost host(BackEnd::kPlainFiles);
    ASSERT_EQ(host.Open(host.AddList(parts)), kOk);
    // A wanted size of 1 leaves the result to the samples, of which the large one is the last in
    // each list.
    HostParser parser(host, {.inbandVideoHeaders = true, .bufferSize = 1});
    EXPECT_EQ(parser.bufferSize, both[1].size() + kOffer);
    ASSERT_EQ(parser.Add(0), kOk);
    ASSERT_EQ(parser.ReadAll(), Outcome::kEnd);
    const Bytes last = parser.BytesOf(0).back();
    // Other bytes may precede the picture, so only a tail as long as the stored sample is
    // compared. A start code takes the room of the length field it replaces.
    EXPECT_TRUE(Same({Slice(last, last.size() - both[1].size())}, {StartCoded({large})}));
  }
}

TEST(BufferSize, BelievesNoSizeLargerThanTheFile) {
  Track liar = Video(Samples(3, 10));
  liar.replace = {Stsz({10, 10, 0xFFFFFFF0})};
  const Bytes declared = Movie({liar}).bytes;
  EXPECT_EQ(BufferSizeFor({declared}), declared.size() + kOffer);
  const Bytes larger = Movie({Video(Samples(100, 100))}).bytes;
  // The limit is the size of the file that declares the sample, not that of the largest file in
  // the list.
  EXPECT_EQ(BufferSizeFor({larger, declared}), declared.size() + kOffer);

  const Bytes pdin = FullBox("pdin", 0, 0, U32(100'000'000), U32(10'000));
  // Both samples are empty, so the size comes from the pdin estimate instead of the default, and
  // it is held to the file size too.
  const Bytes estimated = Movie({Video(Samples(2, 0))}, {.before = pdin}).bytes;
  EXPECT_EQ(BufferSizeFor({estimated}), estimated.size() + kOffer);
}

TEST_F(Parsers, ABufferSizeNearTheLimitDoesNotWrap) {
  host.allocation.FailFrom(2);  // spares the test the block
  // Added in 32 bits, 0xFFFFFFF0 + 16384 would wrap to 16368, a buffer far smaller than the one
  // asked for.
  EXPECT_GE(HostParser(host, {.bufferSize = 0xFFFFFFF0}).bufferSize, uint32_t{INT32_MAX});
}

}  // namespace
}  // namespace test
