/*
 * Checks where a seek lands, what it reports and which samples follow it. The main fixture opens a
 * list of two parts whose pictures are stored in another order than they are shown, so an answer
 * gives both a shown and a decoded number. Sample numbers run on over the parts, while times start
 * again at 0 in each. A test seeks with ExpectAnswer, which checks the report, and then calls
 * Rest, which reads to the end and empties the receiver for the next seek.
 */
#include "tests/api/fixtures.h"

namespace test {
namespace {

// A sample as a seek reports it. Its time is counted in samples.
struct Place {
  uint32_t shown;
  uint32_t decoded;
  int64_t time;
};

// Two parts, each with eight pictures in the order I P B B I P B B and eight samples of audio.
class Seeking : public ModeTest {
 protected:
  void SetUp() override {
    std::vector<Bytes> parts;
    for (const size_t first : {0u, 8u}) {
      Track track = Video(From(video, first, 8));
      // The table counts from 1, so decoded samples 0 and 4 of each part are the sync samples.
      track.syncSamples = {{1, 5}};
      // A sample lasts 32 units. The first four are decoded at 0, 32, 64 and 96, which gives 32,
      // 128, 64 and 96 with the offsets and 0, 96, 32 and 64 after the edit start. They are
      // therefore shown as numbers 0, 3, 1 and 2.
      track.compositionOffsets = {32, 96, 0, 0, 32, 96, 0, 0};
      track.editStart = 32;  // the first picture shown starts the movie
      parts.push_back(Movie({track, Audio(From(audio, first, 8))}).bytes);
    }
    ASSERT_EQ(host.Open(host.AddList(parts)), kOk);
  }

  static void ExpectAnswer(HostParser& parser, const SeekRequest& request, const Place& start,
                           const Place& found) {
    SCOPED_TRACE(testing::Message() << "sample " << request.sample << ", " << request.seconds);
    ASSERT_EQ(parser.Seek(request), kOk);
    const mp4dmux_seek_info& answer = parser.sought;
    // Unary plus makes a copy, since the fields of a packed record cannot be bound to the
    // references that the macro takes.
    EXPECT_EQ(+answer.startSample, start.shown);
    EXPECT_EQ(+answer.startDecodeSample, start.decoded);
    EXPECT_EQ(+answer.startTime, start.time * kSampleTicks);
    EXPECT_EQ(+answer.foundSample, found.shown);
    EXPECT_EQ(+answer.foundDecodeSample, found.decoded);
    EXPECT_EQ(+answer.foundTime, found.time * kSampleTicks);
    EXPECT_EQ(+answer.sampleNumber, request.sample);
    EXPECT_EQ(+answer.seekTime, request.seconds);
  }

  static std::vector<Bytes> Rest(HostParser& parser, int32_t stream) {
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    // Taking the samples out keeps those of one seek from being counted with the next.
    return BytesOf(std::exchange(parser[stream].samples, {}));
  }

  const std::vector<Bytes> video = Samples(16, 3000, 1);
  const std::vector<Bytes> audio = Samples(16, 50, 2);
};

TEST_P(Seeking, VideoResumesAtTheSyncSampleOrIfExactAtTheSampleFound) {
  const struct {
    SeekRequest request;
    Place start;
    Place found;
  } cases[] = {
      {{.sample = 7}, {4, 4, 4}, {7, 5, 7}},
      {{.sample = 0}, {0, 0, 0}, {0, 0, 0}},
      {{.sample = 8}, {8, 8, 0}, {8, 8, 0}},
      {{.sample = 13}, {12, 12, 4}, {13, 14, 5}},
      {{.sample = 1, .seconds = -1}, {0, 0, 0}, {1, 2, 1}},
      // With a time, the sample number only chooses the part.
      {{.sample = 7, .seconds = 2 / 32.0}, {0, 0, 0}, {2, 3, 2}},
      {{.sample = 8, .seconds = 5.5 / 32}, {12, 12, 4}, {14, 15, 6}},
  };
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  // Each case is copied because request.exact is changed for the second pass. The answer stays the
  // same; only the sample at which delivery resumes moves from start to found.
  for (auto [request, start, found] : cases) {
    ExpectAnswer(parser, request, start, found);
    EXPECT_TRUE(Same(Rest(parser, 0), From(video, start.decoded)));
    request.exact = true;
    ExpectAnswer(parser, request, start, found);
    EXPECT_TRUE(Same(Rest(parser, 0), From(video, found.decoded)));
  }
}

TEST_P(Seeking, AudioResumesAtTheSampleFound) {
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(1), kOk);
  ExpectAnswer(parser, {.stream = 1, .sample = 11}, {11, 11, 3}, {11, 11, 3});
  EXPECT_TRUE(Same(Rest(parser, 1), From(audio, 11)));
  // Five and a half samples in, audio gives sample 5, where the same time gave picture 6 in the
  // video test.
  ExpectAnswer(parser, {.stream = 1, .seconds = 5.5 / 32}, {5, 5, 5}, {5, 5, 5});
  EXPECT_TRUE(Same(Rest(parser, 1), From(audio, 5)));
}

TEST_P(Seeking, OtherStreamsFollowOneThatIsSoughtWithoutBeingAdded) {
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(1), kOk);
  ASSERT_EQ(parser.Seek({.stream = 0, .sample = 13}), kOk);
  // Audio resumes at the time of the sync sample from which the video would start, 12, and not at
  // the picture found, 13.
  EXPECT_TRUE(Same(Rest(parser, 1), From(audio, 12)));
  ASSERT_EQ(parser.Seek({.stream = 0, .sample = 6}), kOk);
  EXPECT_TRUE(Same(Rest(parser, 1), From(audio, 4)));
}

TEST_P(Seeking, ASyncQueryAnswersWithinAPartAndMovesNothing) {
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  ASSERT_EQ(parser.Step(), Outcome::kMore);
  const size_t seeks = host.seek.calls;

  // A sync sample is not its own answer: after 0 comes 4, and before 12 comes 8. With both flags
  // set the search goes forward, from 9 to 12.
  ExpectAnswer(parser, {.sample = 0, .syncAfter = true}, {4, 4, 4}, {4, 4, 4});
  ExpectAnswer(parser, {.sample = 12, .syncBefore = true}, {8, 8, 0}, {8, 8, 0});
  ExpectAnswer(parser, {.sample = 9, .syncAfter = true, .syncBefore = true}, {12, 12, 4},
               {12, 12, 4});
  ExpectAnswer(parser, {.seconds = 6 / 32.0, .syncBefore = true}, {4, 4, 4}, {4, 4, 4});
  // The next sync sample after 5 is 8 and the last before 8 is 4, both in the other part, so the
  // query fails.
  EXPECT_REFUSED(parser.Seek({.sample = 5, .syncAfter = true}), kError);
  EXPECT_REFUSED(parser.Seek({.sample = 8, .syncBefore = true}), kError);
  EXPECT_REFUSED(parser.Seek({.stream = 1, .sample = 1, .syncAfter = true}), kError);

  EXPECT_EQ(host.seek.calls, seeks);
  // This includes the sample of the first Step, so nothing was lost, repeated or moved by the
  // queries.
  EXPECT_TRUE(Same(Rest(parser, 0), video));
}

TEST_P(Seeking, ARefusedSeekMovesNothing) {
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  ASSERT_EQ(parser.Step(), Outcome::kMore);
  EXPECT_REFUSED(mp4DemuxSeek(host.instance, nullptr), kError);
  for (const int32_t stream : {-1, 2}) {
    EXPECT_REFUSED(parser.Seek({.stream = stream}), kError, "Invalid stream number");
  }
  // The list has samples 0 to 15. 1 << 32 would pass as 0 if it were cut to 32 bits. The number is
  // checked even when a time is given, since it chooses the part.
  for (const int64_t sample : {int64_t{-1}, int64_t{16}, int64_t{1} << 32}) {
    EXPECT_REFUSED(parser.Seek({.sample = sample}), kError, "Invalid seek sample");
    EXPECT_REFUSED(parser.Seek({.sample = sample, .seconds = 0.1}), kError, "Invalid seek sample");
  }
  // A part lasts 8 / 32 of a second, so one second is past its end, and 1e300 fits no integer
  // type.
  for (const double seconds : {1.0, 1e300}) {
    EXPECT_REFUSED(parser.Seek({.sample = 9, .seconds = seconds}), kError, "Unable to find sample");
  }
  EXPECT_TRUE(Same(Rest(parser, 0), video));
}

INSTANTIATE_TEST_SUITE_P(Modes, Seeking, testing::ValuesIn(kDeliveryModes), ModeName);

TEST(SeekingPcm, CountsFramesAndResumesAtTheirChunk) {
  const std::vector<Bytes> chunks = Samples(3, 4000);
  const Bytes part = Movie({Pcm({.format = "sowt", .sampleRate = 32000}, chunks, 4)}).bytes;
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddList({part, part})), kOk);
  HostParser parser(host, {.pull = true});
  ASSERT_EQ(parser.Add(0), kOk);
  // A chunk has 4000 / 4 = 1000 frames and a part 3000. Frame 4500 is thus frame 1500 of the
  // second part, in its chunk 1, which starts at frame 4000 and 1000 / 32000 of a second.
  ASSERT_EQ(parser.Seek({.sample = 4500}), kOk);
  EXPECT_EQ(+parser.sought.foundSample, 4500u);
  EXPECT_EQ(+parser.sought.startSample, 4000u);
  EXPECT_EQ(+parser.sought.startTime, kSampleTicks);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), From(chunks, 1)));
}

}  // namespace
}  // namespace test
