/*
 * Checks seeking in movies that are built in memory, so that the offset of each sample is known.
 * An Engine opens the movie and a Parser on it seeks and then runs over the file, collecting in a
 * sink per track what the demultiplexer delivers. An answer has two halves: the sample that was
 * asked for, and the sync sample from which to resume. Seek also moves the streams, which the
 * tests see in the sinks' resets and data, while SeekToSync only answers. Sample numbers count
 * from 0, and answered times are in units of 100 ns.
 */
#include "tests/demux/engine.h"
#include "tests/support/bits.h"

namespace test {
namespace {

constexpr uint32_t kVideo = 1;
constexpr uint32_t kAudio = 2;
// An eighth of 10,000,000 units. Eighths are exact in binary, so these times can be compared with
// ==.
constexpr double kTicksPerSample = 1'250'000;

// Ten samples a track in turns, of an eighth of a second each, so that all times are exact. The
// pictures are I0 P2 B1 P3 | I4 P6 B5 P7 | I8 P9.
class Seeking : public testing::Test {
 protected:
  // Counts in decoding order, the order in which samples are stored and delivered.
  std::vector<Bytes> From(const std::vector<Bytes>& samples, ptrdiff_t first) const {
    return {samples.begin() + first, samples.end()};
  }

  // A picture is shown at its decoding time plus offset, less the edit's 1. Sample 1 comes to 1 +
  // 2 - 1 = 2 and sample 2 to 2 + 0 - 1 = 1, so P2 is decoded before B1. The sync sample table
  // counts from 1: its 1, 5 and 9 are samples 0, 4 and 8.
  const Track video{.timescale = 8,
                    .samples = Samples(10, 20),
                    .duration = 1,
                    .compositionOffsets = {1, 2, 0, 1, 1, 2, 0, 1, 1, 1},
                    .syncSamples = {{1, 5, 9}},
                    .editStart = 1};  // the first picture shown starts the movie
  const Track audio{.handler = "soun", .timescale = 8, .samples = Samples(10, 7, 1), .duration = 1};
  // Members are initialised in the order of their declaration: the engine needs both tracks, the
  // offsets refer into the engine, and the parser needs it open. Keep this order.
  Engine engine{Movie({video, audio})};
  const std::vector<uint64_t>& videoAt = engine.file.offsets[0];
  const std::vector<uint64_t>& audioAt = engine.file.offsets[1];
  Parser parser{engine};
};

// One half of an answer.
struct Place {
  uint32_t presentationNumber;
  uint32_t decodeNumber;
  double time;
  uint64_t offset;

  // Compares the times bit for bit, so expected times have to be computed without rounding.
  bool operator==(const Place&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Place& place) {
    return out << "shown " << place.presentationNumber << ", decoded " << place.decodeNumber
               << ", time " << place.time << ", offset " << place.offset;
  }
};

// The half of the answer about the sample that was asked for.
Place Wanted(const Sought& found) {
  EXPECT_EQ(found.status, MP4_STATUS_OK);
  return {found.presentationNumber, found.decodeNumber, found.time, found.fileOffset};
}

// The half about the sync sample from which decoding has to start.
Place Start(const Sought& found) {
  EXPECT_EQ(found.status, MP4_STATUS_OK);
  return {found.syncPresentationNumber, found.syncDecodeNumber, found.syncTime, found.syncOffset};
}

TEST_F(Seeking, ResumesAllStreamsAtTheSyncSampleOfAPicture) {
  parser.Run();
  // The first seek thus starts from the end of the file, and each later one from where the
  // previous run stopped.
  for (const MP4SeekRequest& request : {
           // All four requests mean picture 5. A positive time wins over the number: 0.625 x 8 is
           // 5, although the number says 1. A negative time leaves the choice to the number. 0.501
           // x 8 is 4.008, and video goes up to the next picture, not back to the one on screen.
           MP4SeekRequest{.trackId = kVideo, .sampleNumber = 5},
           MP4SeekRequest{.trackId = kVideo, .sampleNumber = 5, .time = -1},
           MP4SeekRequest{.trackId = kVideo, .sampleNumber = 1, .time = 0.625},
           MP4SeekRequest{.trackId = kVideo, .time = 0.501},
       }) {
    parser[kVideo] = parser[kAudio] = Sink();
    const Sought found = parser.Seek(request);
    // Picture 5 is B5, which is decoded after P6 and so is sample 6.
    EXPECT_EQ(Wanted(found), (Place{5, 6, 5 * kTicksPerSample, videoAt[6]}));
    EXPECT_EQ(Start(found), (Place{4, 4, 4 * kTicksPerSample, videoAt[4]}));
    EXPECT_EQ(parser[kVideo].resets, 1);
    EXPECT_EQ(parser[kAudio].resets, 1);
    parser.Run();  // bytes before the sample are a gap
    EXPECT_EQ(parser[kVideo].Data(), From(video.samples, 4));
    // Samples of both tracks last equally long, so audio sample 4 starts together with I4.
    EXPECT_EQ(parser[kAudio].Data(), From(audio.samples, 4));
  }
}

TEST_F(Seeking, ResumesAtThePictureItselfWhenAskedToBeExact) {
  const Sought found = parser.Seek({.trackId = kVideo, .sampleNumber = 5, .exact = 1});
  // The answer still names I4, since B5 can't be decoded without it. Exactness shows only in the
  // delivery, where samples 4 and 5 are held back.
  EXPECT_EQ(Start(found).offset, videoAt[4]);
  parser.Run(found.syncOffset);
  EXPECT_EQ(parser[kVideo].Data(), From(video.samples, 6));
}

// The last picture starts at 1.125 s and lasts 0.125 s, so 1.25 s is the limit.
TEST_F(Seeking, FindsTheLastPictureOnlyWithinOneSampleDurationOfItsTime) {
  EXPECT_EQ(Wanted(parser.Seek({.trackId = kVideo, .time = 1.249})).presentationNumber, 9u);
  EXPECT_EQ(parser.Seek({.trackId = kVideo, .time = 1.251}).status, MP4_STATUS_NOT_FOUND);
}

TEST_F(Seeking, FindsTheAudioSampleThatIsPlayingAtATime) {
  // Audio goes down to the sample that has begun, where video goes up: 0.374 x 8 is 2.992 and
  // gives sample 2.
  for (const auto& [time, sample] : {std::pair(0.001, 0u), {0.125, 1}, {0.374, 2}, {1.249, 9}}) {
    const Sought found = parser.Seek({.trackId = kAudio, .time = time});
    EXPECT_EQ(Wanted(found), (Place{sample, sample, sample * kTicksPerSample, audioAt[sample]}));
    // Without a sync sample table each sample is a sync sample, so both halves agree.
    EXPECT_EQ(Start(found), Wanted(found));
  }
}

TEST_F(Seeking, HoldsEachStreamBackUntilItsOwnLastSeekAndFlushesThemAll) {
  EXPECT_EQ(parser.Seek({.trackId = kAudio, .sampleNumber = 7}).fileOffset, audioAt[7]);
  // Reading restarts at video sample 4, well before audio sample 7. The later seek of the video
  // must not undo the position that the audio got from its own.
  parser.Run(parser.Seek({.trackId = kVideo, .sampleNumber = 4}).syncOffset);
  EXPECT_EQ(parser[kVideo].Data(), From(video.samples, 4));
  EXPECT_EQ(parser[kAudio].Data(), From(audio.samples, 7));

  // Fresh sinks make the reset below the flush's own.
  parser[kVideo] = parser[kAudio] = Sink();
  ASSERT_EQ(engine->FlushParser(parser.number), MP4_STATUS_OK);
  EXPECT_EQ(parser[kAudio].resets, 1);
  parser.Run();
  EXPECT_EQ(parser[kVideo].Data(), video.samples);
  EXPECT_EQ(parser[kAudio].Data(), audio.samples);
}

TEST_F(Seeking, LeavesInactiveStreamsAndOtherParsersAlone) {
  Parser other(engine);
  parser[kAudio].active = false;
  EXPECT_EQ(parser.Seek({.trackId = kAudio, .sampleNumber = 7}).status, MP4_STATUS_OK);
  EXPECT_EQ(parser.Seek({.trackId = kVideo, .sampleNumber = 4}).status, MP4_STATUS_OK);
  EXPECT_EQ(parser[kAudio].resets, 0);
  parser[kAudio].active = true;
  parser.Run();
  // Had the seek of the inactive stream counted, the audio would start at sample 7. It follows the
  // seek of the video instead.
  EXPECT_EQ(parser[kAudio].Data(), From(audio.samples, 4));

  // Both parsers share one engine, yet this one still starts at the beginning.
  other.Run();
  EXPECT_EQ(other[kVideo].Data(), video.samples);
  EXPECT_EQ(other[kAudio].Data(), audio.samples);
}

TEST_F(Seeking, MovesNothingWhenNoSampleMatches) {
  for (const uint32_t trackId : {kVideo, kAudio}) {
    // Number 10 is one past the end, and 2^32 would turn into the valid 0 if it were cut to 32
    // bits. 1.26 s is past the end at 1.25 s, and 1e300 fits no integer type that could hold
    // ticks.
    for (const auto& [number, time] :
         {std::pair<uint64_t, double>(10, 0), {uint64_t{1} << 32, 0}, {0, 1.26}, {0, 1e300}}) {
      const Sought found = parser.Seek(
          {.trackId = trackId, .sampleNumber = number, .decodeNumber = 3, .time = time});
      EXPECT_EQ(found.status, MP4_STATUS_NOT_FOUND);
      EXPECT_EQ(found.syncTime, -1);
      // The request came in with a 3 here, so a failed seek has to clear what the caller left in
      // the structure.
      EXPECT_EQ(found.decodeNumber, 0u);
    }
  }
  // There is no track 3, which is a wrong argument and not a failed search.
  EXPECT_EQ(parser.Seek({.trackId = 3}).status, MP4_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(parser[kVideo].resets, 0);
  parser.Run();
  EXPECT_EQ(parser[kVideo].Data(), video.samples);
}

TEST_F(Seeking, NamesTheNearestOtherSyncSampleWithoutMoving) {
  // The sync samples are 0, 4 and 8. The search leaves out the starting picture itself, so 4 leads
  // to 0 or 8, and 0 has nothing before it. 1.1 s is 8.8 samples, which goes up to 9, with 8
  // before it. A negative time starts at picture 0 whatever the number, so the rows with 9 and -1
  // find 4 forward and nothing backward. That differs from Seek, where the number would count.
  const struct {
    uint64_t number;
    double time;
    uint8_t forward;
    std::optional<uint32_t> sync;
  } cases[] = {
      {6, 0, 0, 4},   {6, 0, 1, 8},   {4, 0, 0, 0},  {4, 0, 1, 8},   {0, 0, 0, {}}, {8, 0, 1, {}},
      {10, 0, 0, {}}, {0, 1.1, 0, 8}, {9, -1, 1, 4}, {9, -1, 0, {}}, {0, 9, 0, {}},
  };
  for (const auto& [number, time, forward, sync] : cases) {
    // The plus makes an int of the uint8_t, which would otherwise be printed as a character.
    SCOPED_TRACE(testing::Message() << number << ", " << time << " s, forward " << +forward);
    const Sought found = parser.SeekToSync(
        {.trackId = kVideo, .sampleNumber = number, .time = time, .forward = forward});
    if (sync) {
      EXPECT_EQ(Wanted(found), (Place{*sync, *sync, *sync * kTicksPerSample, videoAt[*sync]}));
      EXPECT_EQ(Start(found), Wanted(found));
    } else {
      EXPECT_EQ(found.status, MP4_STATUS_NOT_FOUND);
    }
  }

  // A track without a sync sample table has no sync samples to name. The 7 shows that this failure
  // leaves syncTime as it was, whereas a failed Seek sets it to -1.
  const Sought ofAudio = parser.SeekToSync({.trackId = kAudio, .sampleNumber = 5, .syncTime = 7});
  EXPECT_EQ(ofAudio.status, MP4_STATUS_NOT_FOUND);
  EXPECT_EQ(ofAudio.syncTime, 7);
  EXPECT_EQ(parser.SeekToSync({.trackId = 3}).status, MP4_STATUS_INVALID_ARGUMENT);

  EXPECT_EQ(parser[kVideo].resets, 0);
  parser.Run();
  EXPECT_EQ(parser[kVideo].Data(), video.samples);
}

// 25 pictures a second and AAC at 48 kHz. Their times are sums that miss the exact ones by a little
// either way: 0.4 s comes to 0.39999999999999997, and 1.28 s to 1.2800000000000007. Ten of each
// are in the movie box, and the rest either there too or in a fragment.
constexpr uint32_t kPictures = 12;
// 75 frames of 1024 samples at 48 kHz last exactly 1.6 s.
constexpr uint32_t kAudioFrames = 75;
// With ten in the movie box, picture 10 at 0.4 s and audio frame 60 at 1.28 s, both inexact, fall
// into the fragment when there is one.
constexpr uint32_t kInMovieBox = 10;

// Either layout holds the same samples at the same times, so one set of expectations fits both.
MovieFile WithTimesOfSums(bool fragmented) {
  const uint32_t pictures = fragmented ? kInMovieBox : kPictures;
  const uint32_t audioFrames = fragmented ? kInMovieBox : kAudioFrames;
  const Track video{.timescale = 25, .samples = Samples(pictures, 8), .duration = 1};
  const Track audio{.handler = "soun",
                    .timescale = 48000,
                    .samples = Samples(audioFrames, 6, 1),
                    .duration = 1024};
  if (!fragmented) return Movie({video, audio});
  // The fragments give only their track numbers, so the durations have to come from these
  // defaults.
  const Bytes defaults =
      Cat(Trex({.trackId = kVideo, .duration = 1}), Trex({.trackId = kAudio, .duration = 1024}));
  const std::vector<TrackFragment> rest = {
      {.header = {.trackId = kVideo}, .samples = Samples(kPictures - pictures, 8, 2)},
      {.header = {.trackId = kAudio}, .samples = Samples(kAudioFrames - audioFrames, 6, 3)}};
  return Movie({video, audio}, {.extraMoov = Box("mvex", defaults), .after = Fragment(rest)});
}

// A plain comparison would miss by one sample. Picture 10 at 0.39999999999999997 lies before a
// wanted 0.4, so video would go on to 11; audio frame 60 at 1.2800000000000007 lies after a wanted
// 1.28, so audio would fall back to 59. The tolerance that prevents this has to stay below a
// microsecond.
TEST(SeekingExactTimes, FindsTheSampleThatStartsThereAndNoOtherOne) {
  constexpr double kOff = 1e-6;  // a microsecond away is another time
  for (const bool fragmented : {false, true}) {
    SCOPED_TRACE(fragmented ? "fragmented" : "plain");
    Engine engine(WithTimesOfSums(fragmented));
    Parser parser(engine);
    const auto found = [&](uint32_t trackId, double time) {
      return Wanted(parser.Seek({.trackId = trackId, .time = time})).presentationNumber;
    };
    for (uint32_t n = 1; n < kPictures; ++n) {
      SCOPED_TRACE(testing::Message() << "picture " << n);
      const double time = n / 25.0;
      EXPECT_EQ(found(kVideo, time), n);
      EXPECT_EQ(found(kVideo, time - kOff), n);
      EXPECT_EQ(found(kVideo, time + kOff), std::min(n + 1, kPictures - 1));  // or the last
    }
    for (uint32_t n = 1; n < kAudioFrames; ++n) {
      SCOPED_TRACE(testing::Message() << "audio frame " << n);
      const double time = n * 1024 / 48000.0;
      EXPECT_EQ(found(kAudio, time), n);
      EXPECT_EQ(found(kAudio, time + kOff), n);
      // Audio goes down, so a microsecond early still belongs to the frame before.
      EXPECT_EQ(found(kAudio, time - kOff), n - 1);
    }
    // At their ends, the last picture still stands for one duration, but no audio lasts longer.
    EXPECT_EQ(found(kVideo, kPictures / 25.0), kPictures - 1);
    EXPECT_EQ(parser.Seek({.trackId = kAudio, .time = kAudioFrames * 1024 / 48000.0}).status,
              MP4_STATUS_NOT_FOUND);
  }
}

// 250 samples at 100 a chunk make chunks of 100, 100 and 50. At 800 a second a sample lasts 12,500
// units and a full chunk 1,250,000.
TEST(SeekingChunks, CountsFramesInLinearPcmAndChunksInOtherAudio) {
  const auto track = [](std::string_view format) {
    return Track{.handler = "soun",
                 .timescale = 800,
                 .entry = SoundEntry({.format = format, .channels = 1, .sampleSize = 8}),
                 .samples = Samples(250, 1),
                 .duration = 1,
                 .samplesPerChunk = 100};
  };
  Engine engine(Movie({track("raw "), track("alaw")}));
  Parser parser(engine);
  const std::vector<uint64_t>& frameAt = engine.file.offsets[0];
  for (const uint32_t frame : {0u, 99u, 100u, 249u}) {
    // Rounds down to the first frame of the chunk: 249 gives 200. The answer keeps the wanted
    // frame's number but takes its time and offset from the start of the chunk.
    const uint32_t first = frame / 100 * 100;
    const Sought found = parser.Seek({.trackId = 1, .sampleNumber = frame});
    EXPECT_EQ(Wanted(found), (Place{frame, frame, first * 12'500.0, frameAt[first]}));
    EXPECT_EQ(Start(found), (Place{first, first, first * 12'500.0, frameAt[first]}));
  }
  EXPECT_EQ(parser.Seek({.trackId = 1, .sampleNumber = 250}).status, MP4_STATUS_NOT_FOUND);
  // 0.2 s is frame 160, in the chunk that starts at frame 100. A search by time reports that
  // chunk's time and offset but leaves the numbers at 0.
  EXPECT_EQ(Wanted(parser.Seek({.trackId = 1, .time = 0.2})),
            (Place{0, 0, 1'250'000, frameAt[100]}));
  // In A-law the number 2 means the third chunk, which starts at sample 200.
  EXPECT_EQ(Wanted(parser.Seek({.trackId = 2, .sampleNumber = 2})),
            (Place{2, 2, 2'500'000, engine.file.offsets[1][200]}));
}

TEST(SeekingChunks, FindsTheFramesOfFragments) {
  // With 0 the movie box has no samples at all, and numbering starts in the fragment.
  for (const uint32_t before : {0u, 20u}) {
    const Track pcm{.handler = "soun",
                    .entry = SoundEntry({.format = "twos"}),
                    .samples = Samples(before, 4),
                    .duration = 1,
                    .samplesPerChunk = 10};
    Engine engine(Movie({pcm}, {.extraMoov = Box("mvex", Trex({.duration = 1})),
                                .after = Fragment({{.samples = Samples(3, 4)}})}));
    Parser parser(engine);
    const uint32_t last = before + 2;
    const Sought found = parser.Seek({.trackId = 1, .sampleNumber = last});
    // Each frame of a fragment is found by itself, not through the start of a chunk. The last one
    // is the file's final 4 bytes, and with 20 before it, it is frame 22 at 220,000 units.
    EXPECT_EQ(Start(found), (Place{last, last, last * 10'000.0, engine.file.Size() - 4}));
    EXPECT_EQ(parser.Seek({.trackId = 1, .sampleNumber = last + 1}).status, MP4_STATUS_NOT_FOUND);
  }
}

TEST(SeekingFields, CountsTwoSamplesAsOneFrameAndALastOneAlone) {
  // Main profile, 64 x 64, fields allowed, and the top field of an IDR picture (H.264 7.3).
  const Bytes sps =
      Bits().U(24, 0x4D001E).UE(0).UE(0).UE(2).UE(1).Raw("0").UE(3).UE(1).Raw("00100").Nal(0x67);
  const Bytes field = Bits().UE(0).UE(7).UE(0).U(4, 0).Raw("10").UE(0).Raw("001111").Nal(0x65);
  Engine engine(Movie({Track{
      .timescale = 8,
      .entry = VisualEntry({.children = AvcC({.sps = {sps}})}),
      .samples = std::vector(13, AvcSample({Cat(field, Fill(16, 0xA5))})),
      .duration = 1,
      .syncSamples = {{1, 5, 9}},
  }}));
  const MP4StreamDescription stream = engine.Streams().at(0);
  ASSERT_EQ(stream.fieldPerSample, 1);
  // 13 fields are 6 pairs and a single one, so the count rounds up to 7.
  EXPECT_EQ(stream.sampleCount, 7u);
  EXPECT_EQ(stream.meanSampleDuration, 2 * kTicksPerSample);

  Parser parser(engine);
  const std::vector<uint64_t>& fieldAt = engine.file.offsets[0];
  // Numbers now count frames: frame 3 is fields 6 and 7. The sync samples 1, 5 and 9 of the table
  // are fields 0, 4 and 8, and so frames 0, 2 and 4.
  const Sought found = parser.Seek({.trackId = 1, .sampleNumber = 3});
  EXPECT_EQ(Wanted(found), (Place{3, 3, 6 * kTicksPerSample, fieldAt[6]}));
  EXPECT_EQ(Start(found), (Place{2, 2, 4 * kTicksPerSample, fieldAt[4]}));
  EXPECT_EQ(Wanted(parser.SeekToSync({.trackId = 1, .sampleNumber = 3, .forward = 1})),
            (Place{4, 4, 8 * kTicksPerSample, fieldAt[8]}));

  // A time finds the second field of its frame.
  EXPECT_EQ(Wanted(parser.Seek({.trackId = 1, .time = 0.75})),
            (Place{3, 3, 7 * kTicksPerSample, fieldAt[7]}));

  // The last field has no pair, and is the seventh frame.
  const Place last{6, 6, 12 * kTicksPerSample, fieldAt[12]};
  EXPECT_EQ(Wanted(parser.Seek({.trackId = 1, .sampleNumber = 6})), last);
  // 1.5 s is field 12. With no second field to move on to, the answer stays at the first.
  EXPECT_EQ(Wanted(parser.Seek({.trackId = 1, .time = 1.5})), last);
  EXPECT_EQ(parser.Seek({.trackId = 1, .sampleNumber = 7}).status, MP4_STATUS_NOT_FOUND);
}

TEST(SeekingTies, ResumesAtItsOwnSyncSampleWhereAnotherTrackHasTheSameOffset) {
  // The empty third sample takes no room, so the audio sample stored after it has the same offset.
  // It is also the sync sample for the picture that is sought.
  const Track video{.samples = Samples({10, 10, 0, 10}), .syncSamples = {{1, 3}}};
  Engine engine(Movie({video, Track{.handler = "soun", .samples = Samples(4, 7), .duration = 9}}));
  // Makes sure of the tie; without it the test would prove nothing.
  ASSERT_EQ(engine.file.offsets[0][2], engine.file.offsets[1][2]);
  Parser parser(engine);
  parser.Run(parser.Seek({.trackId = kVideo, .sampleNumber = 3}).syncOffset);
  // Samples last 40 ms, so these are video samples 2 and 3. The empty one is delivered too.
  EXPECT_THAT(parser[kVideo].Milliseconds(), testing::ElementsAre(80, 120));
}

// With 40 ms a sample, samples 1, 2 and 3 are shown at 40 + 80, 80 + 40 and 120 + 0, all 120 ms.
// That is the next time after 30 ms, and sample 3 is the last of the three in the file.
TEST(SeekingTies, FindsTheLastInTheFileOfPicturesOfOneTime) {
  Engine engine(Movie({Track{.samples = Samples(5, 10), .compositionOffsets = {0, 80, 40, 0, 0}}}));
  EXPECT_EQ(Wanted(Parser(engine).Seek({.trackId = 1, .time = 0.03})).decodeNumber, 3u);
}

}  // namespace
}  // namespace test
