#include "tests/demux/engine.h"

namespace test {
namespace {

using testing::ElementsAre;

// I0 P3 B1 B2 P4, shown two frames after they are decoded.
Track Reordered() {
  return {.samples = Samples(5, 10), .compositionOffsets = {80, 160, 40, 40, 80}};
}

Track Sound(const SoundEntryFields& entry, size_t frames, size_t frameSize, uint32_t chunkFrames) {
  return {.handler = "soun",
          .timescale = 8000,
          .entry = SoundEntry(entry),
          .samples = Samples(frames, frameSize),
          .duration = 1,
          .samplesPerChunk = chunkFrames};
}

std::vector<size_t> SizesOf(const Sink& sink) {
  std::vector<size_t> sizes;
  for (const Bytes& sample : sink.Data()) sizes.push_back(sample.size());
  return sizes;
}

TEST(TrackIndex, SummarisesEveryTrackButIndexesOnlyTheUsableOnes) {
  Engine engine(Movie({
      Track{.id = 7, .samples = Samples({30, 50, 20})},
      Track{.id = 8, .handler = "hint", .samples = Samples(9, 10), .duration = 900},
      Track{.id = 9, .handler = "soun", .samples = Samples(2, 5), .duration = 250},
  }));
  ASSERT_EQ(engine.status, MP4_STATUS_OK);
  const MP4FileInfo info = engine.Info();
  EXPECT_EQ(info.entryCount, 5u);
  EXPECT_EQ(info.trackCount, 3u);
  EXPECT_DOUBLE_EQ(info.duration, 0.5);
  using testing::DoubleEq;
  using testing::FieldsAre;
  EXPECT_THAT(info.tracks[0],
              FieldsAre(7, "vide"_4cc, "avc1"_4cc, 3, 100, DoubleEq(0.12), DoubleEq(0.12), 50, 0));
  EXPECT_THAT(info.tracks[1], FieldsAre(8, "hint"_4cc, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_THAT(info.tracks[2], FieldsAre(9, "soun"_4cc, "mp4a"_4cc, 2, 10, 0.5, 0.5, 5, 0));

  ASSERT_EQ(engine.Streams().size(), 2u);
  Parser parser(engine);
  parser.Run();
  EXPECT_EQ(parser[7].Data(), Samples({30, 50, 20}));
}

TEST(TrackIndex, FindsTheSyncSamples) {
  const struct {
    std::optional<std::vector<uint32_t>> stss;
    Bytes stps;
    std::string_view pattern;
  } cases[] = {
      {std::nullopt, {}, "SSSSSS"},
      {{{1, 4}}, {}, "S..S.."},
      {{{3, 6}}, {}, "S.S..S"},  // the first sample always counts
      {{{1}}, Stps({3, 5}), "S.S.S."},
  };
  for (const auto& [stss, stps, pattern] : cases) {
    Engine engine(
        Movie({Track{.samples = Samples(6, 10), .syncSamples = stss, .extraStbl = stps}}));
    Parser parser(engine);
    parser.Run();
    EXPECT_EQ(parser[1].SyncPattern(), pattern);
    for (size_t sample = 0; sample < pattern.size(); ++sample) {
      EXPECT_EQ(parser.Seek({.trackId = 1, .sampleNumber = sample}).syncOffset,
                engine.file.offsets[0][pattern.rfind('S', sample)])
          << pattern << ", sample " << sample;
    }
  }
}

// Empty edits delay a track; its first edit of media, at normal speed, starts it at that edit's
// media time however long the edit is. The edits after that are not applied: every sample comes.
TEST(TrackIndex, StartsWhereItsEmptyEditsAndItsFirstEditOfMediaPlaceIt) {
  const struct {
    const char* name;
    Bytes elst;
    int64_t start;
    Bytes tkhd{};
    uint32_t movieTimescale = 1000;
  } cases[] = {
      {"one whole edit", Elst({{120, 50}}), -50},
      {"with 64-bit fields", Elst({{120, 50}}, 1), -50},
      {"shorter than the track", Elst({{119, 50}}), -50},
      {"of no duration, as in a fragmented file", Elst({{0, 50}}), -50},
      {"at another rate", Elst({{120, 50, 2}}), 0},
      {"two edits", Elst({{60, 50}, {60, 0}}), -50},
      {"an empty edit", Elst({{120, -1}}), 120},
      {"an empty edit with 64-bit fields", Elst({{120, -1}}, 1), 120},
      {"two empty edits and one of media", Elst({{100, -1}, {20, -1}, {120, 50}}), 70},
      {"an empty edit in a movie timescale of its own", Elst({{300, -1}, {120, 0}}), 100, {}, 3000},
      {"another negative time", Elst({{120, -50}}), 0},
      {"of a 64-bit track header", Elst({{120, 50}}, 1), -50,
       Tkhd({.version = 1, .duration = 120})},
      {"shorter than a 64-bit track header", Elst({{120, 50}}, 1), -50,
       Tkhd({.version = 1, .duration = 121})},
  };
  for (const auto& [name, elst, start, tkhd, movieTimescale] : cases) {
    Track track{.samples = Samples(3, 10), .extraTrak = Box("edts", elst)};
    if (!tkhd.empty()) track.replace = {tkhd};
    EXPECT_THAT(Demultiplex(Movie({track}, {.timescale = movieTimescale}))[1].Milliseconds(),
                ElementsAre(start, start + 40, start + 80))
        << name;
  }
}

// A track lasts from where it starts, but not before 0, to the latest end of its samples, and the
// movie until the latest end of all: samples that an edit puts before 0 add nothing, and a delay
// lengthens the movie, not the track.
TEST(TrackIndex, LastsFromItsStartToTheLatestEndOfItsSamples) {
  const struct {
    const char* name;
    Bytes elst;
    double trackDuration;
    double movieDuration;
  } cases[] = {
      {"without an edit", {}, 0.12, 0.12},
      {"delayed by an empty edit of 10 s", Elst({{10000, -1}, {120, 0}}), 0.12, 10.12},
      {"started later in its media", Elst({{70, 50}}), 0.07, 0.12},
      {"started after its last sample", Elst({{10, 200}}), 0, 0.12},
  };
  const Track audio{.handler = "soun", .samples = Samples(3, 7)};
  for (const auto& [name, elst, trackDuration, movieDuration] : cases) {
    SCOPED_TRACE(name);
    const Track video{.samples = Samples(3, 10),
                      .extraTrak = elst.empty() ? elst : Box("edts", elst)};
    const Engine engine(Movie({video, audio}));
    ASSERT_EQ(engine.status, MP4_STATUS_OK);
    EXPECT_NEAR(engine.Streams().at(0).duration, trackDuration, 1e-12);
    EXPECT_NEAR(engine.Streams().at(1).duration, 0.12, 1e-12);
    EXPECT_NEAR(engine.Info().duration, movieDuration, 1e-12);
  }
}

// Beside other tracks, moving a track so that its first picture stands at 0 would part it from
// them: without an edit, its pictures keep their composition offsets, as do those of a track whose
// single offset the edit does not take back. An edit from media time 0 starts the track with its
// first picture, as players show it.
TEST(TrackIndex, KeepsEachTrackInItsPlaceBesideTheOthers) {
  const Track audio{.handler = "soun", .samples = Samples(3, 7)};
  const auto timesWith = [&](std::vector<int32_t> offsets, std::optional<int64_t> editStart) {
    Track video = Reordered();
    video.compositionOffsets = std::move(offsets);
    video.editStart = editStart;
    return Demultiplex(Movie({video, audio}))[1].Milliseconds();
  };
  EXPECT_THAT(timesWith({80, 160, 40, 40, 80}, {}), ElementsAre(80, 200, 120, 160, 240));
  EXPECT_THAT(timesWith({80, 160, 40, 40, 80}, 80), ElementsAre(0, 120, 40, 80, 160));
  EXPECT_THAT(timesWith({80, 160, 40, 40, 80}, 0), ElementsAre(0, 120, 40, 80, 160));
  EXPECT_THAT(timesWith({80, 160, 40, 40, 80}, 40), ElementsAre(40, 160, 80, 120, 200));
  EXPECT_THAT(timesWith({80, 80, 80, 80, 80}, {}), ElementsAre(80, 120, 160, 200, 240));
  EXPECT_THAT(timesWith({80, 80, 80, 80, 80}, 0), ElementsAre(0, 40, 80, 120, 160));
  EXPECT_THAT(timesWith({80, 80, 80, 80, 80}, 80), ElementsAre(0, 40, 80, 120, 160));
  EXPECT_THAT(Demultiplex(Movie({Reordered(), audio}))[2].Milliseconds(), ElementsAre(0, 40, 80));
}

TEST(TrackIndex, ShowsTheFirstPictureAtZeroUnlessAnEditSaysWhen) {
  const auto timesWith = [](std::vector<int32_t> offsets, std::optional<int64_t> editStart) {
    Track track = Reordered();
    track.compositionOffsets = std::move(offsets);
    track.editStart = editStart;
    return Demultiplex(Movie({track}))[1].Milliseconds();
  };
  EXPECT_THAT(timesWith({80, 160, 40, 40, 80}, {}), ElementsAre(0, 120, 40, 80, 160));
  EXPECT_THAT(timesWith({80, 160, 40, 40, 80}, 0), ElementsAre(0, 120, 40, 80, 160));
  EXPECT_THAT(timesWith({80, 160, 40, 40, 80}, 30), ElementsAre(50, 170, 90, 130, 210));
  EXPECT_THAT(timesWith({0, -80, 0, 0, 0}, {}), ElementsAre(40, 0, 120, 160, 200));
  // A table of one entry, which delays all pictures alike, counts beside an edit.
  EXPECT_THAT(timesWith({80, 80, 80, 80, 80}, {}), ElementsAre(0, 40, 80, 120, 160));
  EXPECT_THAT(timesWith({80, 80, 80, 80, 80}, 80), ElementsAre(0, 40, 80, 120, 160));
  EXPECT_THAT(timesWith({80, 80, 80, 80, 80}, 30), ElementsAre(50, 90, 130, 170, 210));
}

// As a writer gives pictures that all have the same composition offset: a table of one entry, and
// an edit that starts that late. The times are those of quarter seconds, and exact.
TEST(TrackIndex, FindsEveryPictureByTimeBesideAnEditThatTakesBackTheirOffset) {
  Track track{.timescale = 8, .samples = Samples(8, 10), .duration = 2, .editStart = 4};
  track.compositionOffsets.assign(8, 4);
  Engine engine(Movie({track}));
  Parser parser(engine);
  for (uint32_t shown = 1; shown < 8; ++shown) {
    const Sought found = parser.Seek({.trackId = 1, .time = shown * 0.25});
    ASSERT_EQ(found.status, MP4_STATUS_OK) << "picture " << shown;
    EXPECT_EQ(found.presentationNumber, shown);
    EXPECT_EQ(found.fileOffset, engine.file.offsets[0][shown]);
  }
}

TEST(TrackIndex, NumbersPicturesAsTheyAreShownAndTiesAsTheyAreDecoded) {
  const auto decodeNumbers = [](const Track& track) {
    Engine engine(Movie({track}));
    Parser parser(engine);
    std::vector<uint32_t> numbers;
    for (uint64_t shown = 0; shown < track.samples.size(); ++shown) {
      numbers.push_back(parser.Seek({.trackId = 1, .sampleNumber = shown}).decodeNumber);
    }
    return numbers;
  };
  EXPECT_THAT(decodeNumbers(Reordered()), ElementsAre(0, 2, 3, 1, 4));

  // Enough ties for an unstable sort to show: the first is shown last, all others at once.
  Track tied{.samples = Samples(40, 10), .duration = 0, .compositionOffsets = {1}};
  tied.compositionOffsets.resize(40);
  std::vector<uint32_t> expected;
  for (uint32_t number = 1; number <= 40; ++number) expected.push_back(number % 40);
  EXPECT_EQ(decodeNumbers(tied), expected);
}

TEST(TrackIndex, DecodesLeadingPicturesFromTheSyncSampleBefore) {
  // I1 B0 P2 | I5 B3 B4 P6
  Engine engine(Movie({Track{.samples = Samples(7, 10),
                             .compositionOffsets = {80, 0, 40, 120, 0, 0, 40},
                             .syncSamples = {{1, 4}}}}));
  Parser parser(engine);
  std::vector<uint32_t> starts;
  for (uint64_t shown = 0; shown < 7; ++shown) {
    starts.push_back(parser.Seek({.trackId = 1, .sampleNumber = shown}).syncDecodeNumber);
  }
  EXPECT_THAT(starts, ElementsAre(0, 0, 0, 0, 0, 3, 3));
}

// A sample stands at its decode time, not at a running sum of durations in seconds, whose rounding
// errors would grow with the file: each time is the exact one, cut toward 0 to 100 ns, also where
// that is a whole number of units, which seconds in floating point often miss by a little.
TEST(TrackIndex, TimesEachSampleByItsDecodeTimeWithoutDrift) {
  // NTSC frames of 1001 / 30,000 s, which an edit starts at the third: a third of a unit apart.
  const Track ntsc{
      .timescale = 30000, .samples = Samples(300, 1), .duration = 1001, .editStart = 2002};
  int64_t number = 0;
  for (const DeliveredSample& sample : Demultiplex(Movie({ntsc}))[1].Samples()) {
    ASSERT_EQ(sample.startTime, (number++ * 1001 - 2002) * 1000 / 3) << number;
    ASSERT_EQ(sample.endTime, sample.startTime + 333'666);
  }

  // 1.6 hours of AAC frames at 48 kHz, where the sum in seconds had lost a third of a unit. A
  // frame lasts 640,000 / 3 units.
  constexpr int64_t kFrames = 300'000;
  Engine engine(Movie({Track{.handler = "soun",
                             .timescale = 48000,
                             .samples = Samples(kFrames, 1),
                             .duration = 1024,
                             .samplesPerChunk = kFrames}}));
  Parser parser(engine);
  parser.Run(0, 64);
  const std::vector<DeliveredSample> samples = parser[1].Samples();
  ASSERT_EQ(samples.size(), kFrames);
  for (int64_t frame = 0; frame < kFrames; ++frame) {
    ASSERT_EQ(samples[static_cast<size_t>(frame)].startTime, frame * 640'000 / 3) << frame;
  }
  for (const int64_t frame : {int64_t{272'356}, kFrames - 1}) {
    const Sought found = parser.Seek({.trackId = 1, .sampleNumber = static_cast<uint64_t>(frame)});
    EXPECT_EQ(found.time, static_cast<double>(frame * 640'000 / 3)) << frame;
  }
  EXPECT_DOUBLE_EQ(engine.Streams().at(0).duration, kFrames * 1024 / 48000.0);
}

TEST(TrackIndex, TimesATrackWithoutTimescaleByItsSampleRateOrElseBy600) {
  auto sinks = Demultiplex(Movie({
      Track{.timescale = 0,
            .entry = VisualEntry({.format = "AVdn"}),
            .samples = Samples(2, 10),
            .duration = 60},
      Track{.handler = "soun", .timescale = 0, .samples = Samples(2, 10), .duration = 960},
  }));
  EXPECT_THAT(sinks[1].Milliseconds(), ElementsAre(0, 100));
  EXPECT_THAT(sinks[2].Milliseconds(), ElementsAre(0, 20));
}

TEST(TrackIndex, HoldsPcmByTheChunk) {
  Track track = Sound({.format = "twos", .channels = 3, .sampleSize = 12}, 200, 6, 80);
  track.editStart = 16;
  Engine engine(Movie({track}));
  Parser parser(engine);
  parser.Run();
  EXPECT_EQ(Join(parser[1].Data()), Join(track.samples));
  EXPECT_THAT(SizesOf(parser[1]), ElementsAre(480, 480, 240));
  EXPECT_THAT(parser[1].Milliseconds(), ElementsAre(-2, 8, 18));
  EXPECT_EQ(parser[1].SyncPattern(), "...");

  const MP4FileInfo info = engine.Info();
  EXPECT_EQ(info.entryCount, 3u);
  EXPECT_EQ(info.tracks[0].sampleCount, 200u);
  EXPECT_EQ(info.tracks[0].maxSampleSize, 480u);
}

// Where a sample of PCM holds more bytes than one frame, it holds many frames.
TEST(TrackIndex, TakesTheFramesOfPcmFromTheBytesOfSamplesThatHoldMany) {
  const SoundEntryFields alaw{.format = "alaw",
                              .version = 1,
                              .channels = 1,
                              .sampleRate = 8000,
                              .compressionId = -2,
                              .samplesPerPacket = 1,
                              .bytesPerPacket = 1,
                              .bytesPerFrame = 1,
                              .bytesPerSample = 2};
  SoundEntryFields ulaw = alaw;
  ulaw.format = "ulaw";
  ulaw.channels = ulaw.bytesPerFrame = 2;
  const struct {
    const char* name;
    Track track;
    std::vector<uint32_t> framesOfChunks;
    bool numbersFrames;  // else chunks
  } cases[] = {
      {"sowt, stereo, a sample a chunk",
       {.handler = "soun",
        .timescale = 44100,
        .entry = SoundEntry({.format = "sowt", .sampleRate = 44100}),
        .samples = Samples(10, 17640),
        .duration = 4410,
        .replace = {Stsz(std::vector<uint32_t>(10, 17640))}},
       std::vector<uint32_t>(10, 4410),
       true},
      {"A-law, mono, in one chunk",
       {.handler = "soun",
        .timescale = 8000,
        .entry = SoundEntry(alaw),
        .samples = Samples(100, 1024),
        .duration = 1024,
        .samplesPerChunk = 100},
       {102400},
       false},
      {"mu-law, stereo, in one chunk",
       {.handler = "soun",
        .timescale = 8000,
        .entry = SoundEntry(ulaw),
        .samples = Samples(100, 2048),
        .duration = 1024,
        .samplesPerChunk = 100},
       {102400},
       false},
      {"twos, stereo, two a chunk, and the last of one frame",
       {.handler = "soun",
        .timescale = 8000,
        .entry = SoundEntry({.format = "twos", .sampleRate = 8000}),
        .samples = Samples({3200, 320, 32, 3200, 4}),
        .durations = {800, 80, 8, 800, 1},
        .samplesPerChunk = 2},
       {880, 808, 1},
       true},
  };

  for (const auto& [name, track, framesOfChunks, numbersFrames] : cases) {
    SCOPED_TRACE(name);
    Engine engine(Movie({track}));
    Parser parser(engine);
    parser.Run();
    std::vector<Bytes> chunks;
    for (auto first = track.samples.begin(); first != track.samples.end();) {
      const auto end =
          first + std::min<ptrdiff_t>(track.samples.end() - first, track.samplesPerChunk);
      chunks.push_back(Join(std::vector(first, end)));
      first = end;
    }
    std::vector<size_t> sizes;
    for (const Bytes& chunk : chunks) sizes.push_back(chunk.size());
    EXPECT_EQ(SizesOf(parser[1]), sizes);
    EXPECT_TRUE(parser[1].Data() == chunks);

    const std::vector<DeliveredSample> delivered = parser[1].Samples();
    ASSERT_EQ(delivered.size(), framesOfChunks.size());
    const double rate = track.timescale;
    uint32_t frame = 0;
    for (size_t chunk = 0; chunk < delivered.size(); ++chunk) {
      SCOPED_TRACE(testing::Message() << "chunk " << chunk);
      const uint64_t offset = engine.file.offsets[0][chunk * track.samplesPerChunk];
      const uint32_t frames = framesOfChunks[chunk];
      EXPECT_NEAR(static_cast<double>(delivered[chunk].startTime), frame / rate * 1e7, 1);
      EXPECT_NEAR(static_cast<double>(delivered[chunk].endTime), (frame + frames) / rate * 1e7, 1);
      EXPECT_EQ(parser.Seek({.trackId = 1, .time = (frame + frames / 2.0) / rate}).fileOffset,
                offset);
      const uint64_t number = numbersFrames ? frame + frames - 1 : chunk;
      const Sought found = parser.Seek({.trackId = 1, .sampleNumber = number});
      EXPECT_EQ(found.fileOffset, offset);
      if (numbersFrames) {
        EXPECT_EQ(found.syncPresentationNumber, frame);
      }
      frame += frames;
    }
    EXPECT_EQ(engine.Streams().at(0).sampleCount, frame);
    EXPECT_DOUBLE_EQ(engine.Streams().at(0).duration, frame / rate);
  }
}

TEST(TrackIndex, GivesAPcmChunkWithoutFramesThoseOfTheChunkBefore) {
  Track track = Sound({.format = "ulaw", .channels = 1}, 30, 1, 10);
  track.replace = {Stsc({{1, 10}, {2, 0}})};
  EXPECT_THAT(SizesOf(Demultiplex(Movie({track}))[1]), ElementsAre(10, 10, 10));
}

TEST(TrackIndex, SizesAnAdpcmChunkByItsPacketsWhereTheEntryTellsHow) {
  const struct {
    uint16_t version;
    uint32_t samplesPerPacket;
    size_t size;
  } cases[] = {{1, 20, 3 * 16}, {1, 25, 60}, {1, 0, 60}, {0, 20, 60}};
  for (const std::string_view format : {std::string_view("ms\0\x02", 4), {"ms\0\x11", 4}}) {
    for (const auto& [version, samplesPerPacket, size] : cases) {
      const SoundEntryFields entry{.format = format,
                                   .version = version,
                                   .samplesPerPacket = samplesPerPacket,
                                   .bytesPerPacket = 8,
                                   .bytesPerFrame = 16};
      EXPECT_THAT(SizesOf(Demultiplex(Movie({Sound(entry, 120, 1, 60)}))[1]),
                  ElementsAre(size, size))
          << "version " << version << ", " << samplesPerPacket << " a packet";
    }
  }
}

TEST(TrackIndex, EstimatesTheLargestSampleFromTheDownloadRatesWhenThereIsNone) {
  const Bytes pdin = FullBox("pdin", 0, 0, Words({1000, 500, 3000, 2500}));
  const Engine engine(Movie({Track{}, Track{.samples = Samples(1, 10)}}, {.before = pdin}));
  ASSERT_EQ(engine.status, MP4_STATUS_OK);
  EXPECT_EQ(engine.Info().tracks[0].maxSampleSize, 3000u);  // 1.5 s at 2,000 bytes a second
  EXPECT_EQ(engine.Info().tracks[1].maxSampleSize, 10u);
}

// Tables that disagree, as chunk offsets too few for the chunks or a constant sample size counted
// once too often (ffmpeg's MP3 at a constant bit rate), cost the samples after the first that
// cannot be placed, wherever the track stands. Only a file left without any sample fails.
TEST(TrackIndex, KeepsTheSamplesThatTablesWhichDisagreePlace) {
  const Track whole{.handler = "soun", .samples = Samples(3, 10, 1)};
  const Track fewOffsets{.samples = Samples(3, 10)};  // its first chunk's offset alone, below
  Track countedTooOften{.handler = "soun", .samples = Samples(3, 10, 2), .samplesPerChunk = 3};
  countedTooOften.replace = {ConstantStsz(10, 4)};

  for (const auto& [damaged, kept] :
       {std::pair(fewOffsets, Samples(1, 10)), std::pair(countedTooOften, Samples(3, 10, 2))}) {
    for (const uint32_t at : {0U, 1U}) {
      SCOPED_TRACE(testing::Message() << damaged.handler << " as track " << at + 1);
      std::vector<Track> tracks{whole};
      tracks.insert(tracks.begin() + at, damaged);
      if (damaged.replace.empty()) tracks[at].replace = {Stco({Movie(tracks).offsets[at][0]})};
      auto sinks = Demultiplex(Movie(tracks));
      EXPECT_EQ(sinks[at + 1].Data(), kept);
      EXPECT_EQ(sinks[2 - at].Data(), whole.samples);
    }
  }

  Track noOffsets{.samples = Samples(3, 10)};
  noOffsets.replace = {Stco({})};
  EXPECT_EQ(Engine(Movie({noOffsets})).status, MP4_STATUS_INVALID_DATA);
}

TEST(TrackIndex, LeavesOutTracksBeyondThe255th) {
  Engine engine(Movie(std::vector(257, Track{.handler = "soun", .samples = Samples(1, 4)})));
  Parser parser(engine);
  parser.Run();
  EXPECT_EQ(engine.Info().trackCount, 255u);
  EXPECT_EQ(engine.Info().entryCount, 255u);
  EXPECT_EQ(engine.Streams().size(), 255u);
  EXPECT_EQ(parser[255].Data(), Samples(1, 4));
}

// Its chunk holds them all, as its sample size counts them.
TEST(TrackIndex, RefusesMoreSamplesThanTheFileHasBytesBeforeItAllocates) {
  const auto claiming = [](uint32_t count) {
    return Track{.samples = Samples(1, 10),
                 .replace = {ConstantStsz(1, count), Stsc({{1, count}})}};
  };
  const MovieLayout withFragment{.extraMoov = Box("mvex", Trex({.duration = 40})),
                                 .after = Fragment({{.samples = Samples(4, 10)}})};
  for (const MovieFile& file : {
           Movie({claiming(100'000)}),
           Movie({claiming(0x8000'0000), claiming(0x8000'0001)}),
           Movie({claiming(0xFFFF'FFFE)}, withFragment),
       }) {
    const Engine engine(file);
    EXPECT_EQ(engine.status, MP4_STATUS_INVALID_DATA);
    EXPECT_THAT(engine.hostRequests, testing::IsEmpty());
  }
}

TEST(TrackIndex, NeedsOnlyTheIndexAndTheRetimingTableFromTheHost) {
  const MovieFile file = Movie({Reordered(), Track{.handler = "soun", .samples = Samples(2, 10)}});
  const auto openGranting = [&file](size_t blocks) {
    return Engine(file, {.refuses = [=](size_t number, size_t) { return number > blocks; }}).status;
  };
  EXPECT_EQ(openGranting(0), MP4_STATUS_NO_MEMORY);
  EXPECT_EQ(openGranting(1), MP4_STATUS_NO_MEMORY);
  EXPECT_EQ(openGranting(2), MP4_STATUS_OK);
}

}  // namespace
}  // namespace test
