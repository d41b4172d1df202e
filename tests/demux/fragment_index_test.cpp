#include <algorithm>
#include <cmath>
#include <numeric>

#include "tests/demux/engine.h"

namespace test {
namespace {

using testing::ElementsAre;

constexpr uint32_t kVideo = 1;
constexpr uint32_t kAudio = 2;
constexpr uint32_t kS = kSyncSampleFlags;
constexpr uint32_t kN = kNonSyncSampleFlags;

// The start of a file with a video and an audio track, whose fragment samples by default take
// 10 bytes and 40 ms.
Bytes Head(const Track& video = {}, uint32_t videoFlags = 0) {
  const Bytes mvex = Box("mvex", Trex({.trackId = kAudio, .duration = 40, .size = 10}),
                         Trex({.duration = 40, .size = 10, .sampleFlags = videoFlags}));
  return Movie({video, Track{.handler = "soun"}}, {.extraMoov = mvex}).bytes;
}

Bytes Video(size_t count, TrunFields run = {}, TfhdFields header = {}) {
  return Fragment({{header, std::move(run), Samples(count, 10)}});
}

Bytes Traf(const TfhdFields& header, const std::vector<std::optional<int32_t>>& runOffsets) {
  std::vector<Bytes> runs;
  for (const auto offset : runOffsets)
    runs.push_back(Trun({.sampleCount = 1, .dataOffset = offset}));
  return Box("traf", Tfhd(header), Join(runs));
}

// The decode number of the sample that governs each video sample.
std::vector<uint32_t> SyncNumbers(Parser& parser) {
  std::vector<uint32_t> numbers;
  for (;;) {
    const Sought found = parser.Seek({.trackId = kVideo, .sampleNumber = numbers.size()});
    if (found.status != MP4_STATUS_OK) return numbers;
    numbers.push_back(found.syncDecodeNumber);
  }
}

TEST(FragmentIndex, PlacesRunsFromTheirBase) {
  // Each 'moof' is padded to one size, so that the payload of its 'mdat' is always in one place.
  constexpr int32_t kData = 300;
  const Bytes head = Head();
  const uint64_t data = head.size() + kData;
  const Bytes first = Traf({}, {kData});
  const Bytes unknown = Traf({.trackId = 9, .size = 25}, {kData});
  constexpr std::nullopt_t kNone = std::nullopt;

  const struct {
    const char* name;
    Bytes trafs;
    std::vector<int64_t> audioOffsets;  // in the payload
  } cases[] = {
      {"stated base", Traf({kAudio, data + 30}, {5, -20}), {10, 35}},
      {"stated base alone", Cat(first, Traf({kAudio, data + 30}, {kNone})), {30}},
      {"the fragment", Cat(first, Traf({kAudio}, {kData + 50})), {50}},
      {"the data before", Cat(first, Traf({kAudio}, {0, 30})), {10, 40}},
      {"the data before alone", Cat(first, Traf({kAudio}, {kNone})), {10}},
      {"the data of an unknown track", Cat(unknown, Traf({kAudio}, {kNone})), {25}},
      {"the run before", Traf({kAudio}, {kData + 20, kNone, kNone}), {20, 30, 40}},
      {"the fragment by its flag",
       Cat(first, Traf({.trackId = kAudio, .defaultBaseIsMoof = true}, {4})),
       {4 - kData}},
      {"the fragment for its first track", Traf({kAudio}, {4}), {4 - kData}},
  };
  for (const auto& [name, trafs, audioOffsets] : cases) {
    const Bytes moof = Box("moof", trafs, Box("free", Zeros(kData - 24 - trafs.size())));
    Engine engine(Cat(head, moof, Box("mdat", Fill(100, 1))));
    Parser parser(engine);
    std::vector<int64_t> found;
    for (uint64_t i = 0; i < audioOffsets.size(); ++i) {
      const uint64_t offset = parser.Seek({.trackId = kAudio, .sampleNumber = i}).fileOffset;
      found.push_back(static_cast<int64_t>(offset - data));
    }
    std::ranges::sort(found);
    EXPECT_EQ(found, audioOffsets) << name;
  }
}

TEST(FragmentIndex, TakesDurationsAndSizesFromTheRunElseTheHeaderElseTheTrack) {
  const Bytes head = Head();
  const Bytes ownValues =
      Fragment({{{.duration = 7}, {.durations = {100, 200}}, Samples({3, 70})}});
  const Bytes headerValues = Fragment({{{.duration = 7, .size = 4}, {}, Samples(2, 4)}});
  const Bytes moof = Box("moof", Traf({}, {0}));
  const Bytes trackValues = Cat(Box("moof", Traf({}, {static_cast<int32_t>(moof.size() + 8)})),
                                Box("mdat", Fill(10, 5), Fill(10, 6)));
  Engine engine(Cat(head, ownValues, headerValues, trackValues));
  Parser parser(engine);
  parser.Run();
  EXPECT_THAT(parser[kVideo].Milliseconds(), ElementsAre(0, 100, 300, 307, 314));
  EXPECT_THAT(parser[kVideo].Data(), ElementsAre(Samples({3, 70})[0], Samples({3, 70})[1],
                                                 Samples(2, 4)[0], Samples(2, 4)[1], Fill(10, 5)));

  const MP4FileInfo info = engine.Info();
  EXPECT_DOUBLE_EQ(info.duration, 0.354);
  EXPECT_EQ(info.tracks[0].sampleCount, 5u);
  EXPECT_EQ(info.tracks[0].totalBytes, 91u);
  EXPECT_EQ(info.tracks[0].maxSampleSize, 0u);
  EXPECT_EQ(info.tracks[0].maxFragmentSampleSize, 70u);
}

TEST(FragmentIndex, RunsOnFromTheSamplesOfTheMovieBox) {
  const struct {
    const char* name;
    Track movie;
    std::vector<int64_t> times;
  } cases[] = {
      {"plain", {.samples = Samples(2, 10)}, {0, 40, 200, 120}},
      {"edited", {.samples = Samples(2, 10), .editStart = 30}, {-30, 10, 170, 90}},
      {"reordered",
       {.samples = Samples(2, 10), .compositionOffsets = {80, 10}},
       {80, 50, 200, 120}},
      {"edited and reordered",
       {.samples = Samples(2, 10), .compositionOffsets = {80, 10}, .editStart = 30},
       {50, 20, 170, 90}},
      {"without samples", {.editStart = 30}, {90, 10}},
  };
  for (const auto& [name, movie, times] : cases) {
    SCOPED_TRACE(name);
    Engine engine(Cat(Head(movie), Video(2, {.compositionOffsets = {120, 0}})));
    Parser parser(engine);
    parser.Run();
    EXPECT_EQ(parser[kVideo].Milliseconds(), times);
    EXPECT_NEAR(engine.Info().duration * 1000, static_cast<double>(std::ranges::max(times) + 40),
                1e-6);

    // Fragment samples keep their decode order as their numbers.
    const Sought last = parser.Seek({.trackId = kVideo, .sampleNumber = times.size() - 1});
    EXPECT_EQ(last.decodeNumber, times.size() - 1);
  }
}

std::vector<int64_t> StartTimes(const Sink& sink) {
  std::vector<int64_t> times;
  for (const DeliveredSample& sample : sink.Samples()) times.push_back(sample.startTime);
  return times;
}

// As ffmpeg writes H.264 with B-frames and AAC, in its own timescales, and goes on in fragments.
// Each stamp is the exact time, cut toward 0 to 100 ns, on both sides of the first fragment: the
// seconds of the edit, the decode time and the offset, summed as the index once summed them, give
// 0.08 s as 799,999 units.
TEST(FragmentIndex, StampsSamplesOnBothSidesOfTheFirstFragmentAtTheirExactTimes) {
  const std::vector<int32_t> offsets = {1024, 2560, 512, 512};  // I P B B, 512 ticks apart
  const Bytes mvex = Box("mvex", Trex({.duration = 512, .size = 10}),
                         Trex({.trackId = kAudio, .duration = 1024, .size = 10}));
  const Bytes fragment = Fragment(
      {{{}, {.compositionOffsets = offsets}, Samples(4, 10)}, {{kAudio}, {}, Samples(4, 10)}});
  // The start of the encoder's delay, or else the first picture, which an edit from 0 moves to 0.
  for (const int64_t videoStart : {1024, 0}) {
    SCOPED_TRACE(videoStart);
    const Track video{.timescale = 12800,
                      .samples = Samples(4, 10),
                      .duration = 512,
                      .compositionOffsets = offsets,
                      .editStart = videoStart};
    const Track audio{.handler = "soun",
                      .timescale = 48000,
                      .samples = Samples(3, 10),
                      .duration = 1024,
                      .editStart = 1024};
    Engine engine(Cat(Movie({video, audio}, {.extraMoov = mvex}).bytes, fragment));
    Parser parser(engine);
    parser.Run();
    EXPECT_THAT(StartTimes(parser[kVideo]), ElementsAre(0, 1'600'000, 400'000, 800'000, 1'600'000,
                                                        3'200'000, 2'000'000, 2'400'000));
    // 1024 / 48,000 s is 213,333 1/3 units.
    EXPECT_THAT(StartTimes(parser[kAudio]),
                ElementsAre(-213'333, 0, 213'333, 426'666, 640'000, 853'333, 1'066'666));
  }
}

// As ffmpeg writes pictures that all have one composition offset, in the movie box and after it.
// Without an edit they keep it, beside the audio track.
TEST(FragmentIndex, KeepsPicturesOfOneOffsetOnOneTimeLine) {
  const struct {
    std::optional<int64_t> editStart;
    std::vector<int64_t> times;
  } cases[] = {{{}, {80, 120, 160, 200}}, {80, {0, 40, 80, 120}}};
  for (const auto& [editStart, times] : cases) {
    SCOPED_TRACE(editStart ? "edited" : "without an edit");
    const Track movie{
        .samples = Samples(2, 10), .compositionOffsets = {80, 80}, .editStart = editStart};
    Engine engine(Cat(Head(movie), Video(2, {.compositionOffsets = {80, 80}})));
    Parser parser(engine);
    parser.Run();
    EXPECT_EQ(parser[kVideo].Milliseconds(), times);
  }
}

// A sample lasts as long as its run says, and a fragment that starts later leaves a gap, which the
// track's duration spans; only a sample that states no duration lasts until the next fragment. The
// track lasts from its first time, or 0 if that is earlier, to the latest end of its samples.
TEST(FragmentIndex, StartsEachFragmentAtItsDecodeTime) {
  // Each fragment has two pictures, of 40 ms unless its first run says otherwise.
  const struct {
    const char* name;
    Track movie;
    std::vector<std::optional<uint64_t>> decodeTimes;
    std::vector<int64_t> times;
    std::vector<int64_t> durations;
    int64_t trackDuration;
    std::vector<uint32_t> firstRun{};
  } cases[] = {
      {"runs that add up", {}, {0, 80}, {0, 40, 80, 120}, {40, 40, 40, 40}, 160},
      {"runs that fall short",
       {},
       {0, 100, std::nullopt},
       {0, 40, 100, 140, 180, 220},
       {40, 40, 40, 40, 40, 40},
       260},
      {"a sample that states no duration",
       {},
       {0, 100},
       {0, 40, 100, 140},
       {40, 60, 40, 40},
       180,
       {40, 0}},
      {"a first fragment after 0",
       {},
       {500, std::nullopt},
       {500, 540, 580, 620},
       {40, 40, 40, 40},
       160},
      {"after the movie box",
       {.samples = Samples(2, 10), .editStart = 30},
       {100, 180},
       {-30, 10, 70, 110, 150, 190},
       {40, 40, 40, 40, 40, 40},
       230},
      {"a step back", {}, {0, 60}, {0, 40, 60, 100}, {40, 40, 40, 40}, 140},
  };
  for (const auto& [name, movie, decodeTimes, times, durations, trackDuration, firstRun] : cases) {
    SCOPED_TRACE(name);
    std::vector<Bytes> file = {Head(movie)};
    for (const auto decodeTime : decodeTimes) {
      const TrunFields run{.durations = file.size() == 1 ? firstRun : std::vector<uint32_t>{}};
      file.push_back(Fragment({{.run = run, .samples = Samples(2, 10), .decodeTime = decodeTime}}));
    }
    Engine engine(Join(file));
    Parser parser(engine);
    parser.Run();
    EXPECT_EQ(parser[kVideo].Milliseconds(), times);
    std::vector<int64_t> found;
    for (const DeliveredSample& sample : parser[kVideo].Samples()) {
      found.push_back(std::llround(static_cast<double>(sample.endTime - sample.startTime) / 1e4));
    }
    EXPECT_EQ(found, durations);

    const MP4FileInfo info = engine.Info();
    EXPECT_NEAR(info.tracks[0].duration * 1000, static_cast<double>(trackDuration), 1e-6);
    EXPECT_NEAR(info.duration * 1000, static_cast<double>(times.back() + durations.back()), 1e-6);
  }
}

TEST(FragmentIndex, RunsOnFromTheChunksOfPcm) {
  const Track pcm{.handler = "soun",
                  .entry = SoundEntry({.format = "twos"}),
                  .samples = Samples(20, 4),
                  .duration = 1,
                  .editStart = 3,
                  .samplesPerChunk = 10};
  const MovieLayout layout{.extraMoov = Box("mvex", Trex({.duration = 1})),
                           .after = Fragment({{.samples = Samples(2, 4)}})};
  EXPECT_THAT(Demultiplex(Movie({pcm}, layout))[1].Milliseconds(), ElementsAre(-3, 7, 17, 18));
}

TEST(FragmentIndex, GoesByTheSampleFlagsOfARunThatHasThemOrStartsWithoutASyncSample) {
  const struct {
    const char* name;
    TrunFields run;
    std::optional<uint32_t> headerFlags;
    uint32_t trackFlags;
    std::string_view pattern;
  } cases[] = {
      {"no flags", {}, {}, 0, "S.S.."},
      {"sync samples inside", {.sampleFlags = {kS, kN, kS}}, kN, kN, "S.S.S"},
      {"a sync sample by the first flags", {.firstSampleFlags = kS}, kN, kN, "S.S.."},
      {"a sync sample by the header", {}, kS, kN, "S.S.."},
      {"flags for each sample", {.sampleFlags = {kN, kS, kN}}, kS, kS, "S..S."},
      {"first flags", {.firstSampleFlags = kN}, kS, kN, "S..SS"},
      {"flags in the header", {}, kN, kS, "S...."},
      {"flags of the track", {}, {}, kN, "S...."},
  };
  for (const auto& [name, run, headerFlags, trackFlags, pattern] : cases) {
    SCOPED_TRACE(name);
    Engine engine(Cat(Head({}, trackFlags), Video(2, {.firstSampleFlags = kS}),
                      Video(3, run, {.sampleFlags = headerFlags})));
    Parser parser(engine);
    parser.Run();
    EXPECT_EQ(parser[kVideo].SyncPattern(), pattern);
    std::vector<uint32_t> governing;
    for (size_t i = 0; i < pattern.size(); ++i) {
      governing.push_back(static_cast<uint32_t>(pattern.rfind('S', i)));
    }
    EXPECT_EQ(SyncNumbers(parser), governing);
  }
}

TEST(FragmentIndex, GovernsAFirstRunWithoutASyncSampleFromTheMovieBoxOrElseFromItsStart) {
  const Bytes fragment = Video(3, {.sampleFlags = {kN, kN, kS}});

  Engine continued(Cat(Head({.samples = Samples(3, 10), .syncSamples = {{1, 2}}}), fragment));
  Parser continuedParser(continued);
  EXPECT_THAT(SyncNumbers(continuedParser), ElementsAre(0, 1, 1, 1, 1, 5));

  // The seek to the later sync sample must leave no trace in the next one.
  Engine alone(Cat(Head(), fragment));
  Parser parser(alone);
  EXPECT_THAT(SyncNumbers(parser), ElementsAre(0, 0, 2));
  EXPECT_THAT(SyncNumbers(parser), ElementsAre(0, 0, 2));
}

TEST(FragmentIndex, MarksNoAudioSampleAsSync) {
  const Bytes fragment = Fragment({{{kAudio}, {.sampleFlags = {kS, kS}}, Samples(2, 10)}});
  EXPECT_EQ(Demultiplex({Cat(Head(), fragment)})[kAudio].SyncPattern(), "..");
}

TEST(FragmentIndex, PassesOverWhatItCannotPlaceOrTime) {
  const Bytes audio = Fragment({{{kAudio}, {}, Samples(2, 10)}});
  Bytes headless = Video(3);
  const Bytes header = Text("tfhd");
  std::ranges::copy(Text("free"), std::ranges::search(headless, header).begin());
  for (const Bytes& file : {
           Cat(Head(), Video(3, {}, {.trackId = 9}), audio),
           Cat(Head(), headless, audio),  // whose samples nothing says are the video's
           Cat(Head({.timescale = 0}), Video(3), audio),
           Cat(Head(), audio, Box("moof", Traf({}, {100}))),  // its media data is yet to come
       }) {
    Engine engine(file);
    Parser parser(engine);
    parser.Run(engine.Info().mediaDataStart);
    EXPECT_EQ(parser[kAudio].Data(), Samples(2, 10));
    EXPECT_THAT(parser[kVideo].pieces, testing::IsEmpty());
  }
}

// As F4V recordings have them: each fragment's samples lie in the 'mdat' before its 'moof', into
// which the headers of its track fragments point, so that the file ends with a 'moof'. ffprobe
// reads all 5 pictures and 3 sounds of this file.
TEST(FragmentIndex, IndexesALastFragmentWhoseDataLiesBeforeIt) {
  const std::vector<Bytes> video[] = {Samples({30, 10, 20}, 1), Samples({40, 10}, 2)};
  const std::vector<Bytes> sound[] = {Samples({9, 8}, 3), Samples(1, 7, 4)};
  const auto sizes = [](const std::vector<Bytes>& samples) {
    std::vector<uint32_t> found;
    for (const Bytes& sample : samples) found.push_back(static_cast<uint32_t>(sample.size()));
    return found;
  };
  Bytes usual = Head();
  Bytes dataFirst = Head();
  for (uint32_t i = 0; i < 2; ++i) {
    usual = Cat(usual, Fragment({{{kVideo}, {}, video[i]}, {{kAudio}, {}, sound[i]}}, i + 1));
    const uint64_t data = dataFirst.size() + 8;
    const Bytes moof =
        Box("moof", FullBox("mfhd", 0, 0, U32(i + 1)),
            Box("traf", Tfhd({.trackId = kVideo, .baseDataOffset = data}),
                Trun({.sizes = sizes(video[i])})),
            Box("traf", Tfhd({.trackId = kAudio, .baseDataOffset = data + Join(video[i]).size()}),
                Trun({.sizes = sizes(sound[i])})));
    dataFirst = Cat(dataFirst, Box("mdat", Join(video[i]), Join(sound[i])), moof);
  }
  auto read = Demultiplex({dataFirst});
  const auto expected = Demultiplex({usual});
  for (const uint32_t track : {kVideo, kAudio}) {
    SCOPED_TRACE(track);
    EXPECT_EQ(read[track].pieces, expected.at(track).pieces);
  }
  EXPECT_EQ(read[kVideo].Data().size(), 5u);
  EXPECT_EQ(read[kAudio].Data().size(), 3u);
}

// A last 'moof' whose data would reach past the end of the file, even by a byte, has yet to be
// written, as has one whose 'mdat' has not come yet. ffprobe reads the sample a byte past the end
// one byte short.
TEST(FragmentIndex, LeavesOutALastFragmentWhoseDataIsNotWrittenYet) {
  const Bytes first = Fragment({{{kAudio}, {}, Samples(2, 10)}});
  const Bytes second = Fragment({{{kAudio}, {}, Samples(3, 10, 1)}}, 2);
  const Bytes head = Cat(Head(), first);
  const Bytes secondMoof(second.begin(), second.end() - 8 - 30);
  EXPECT_EQ(Engine(Cat(head, secondMoof)).Info().tracks[1].sampleCount, 2u);
  EXPECT_EQ(Engine(Cat(head, second)).Info().tracks[1].sampleCount, 5u);

  // Its run's data is the last bytes of the file, which the 'moof' holds.
  const auto endingAt = [&](uint64_t end) {
    const Bytes moof =
        Box("moof", Box("traf", Tfhd({.trackId = kAudio, .baseDataOffset = end - 10}),
                        Trun({.sampleCount = 1})));
    return Cat(head, moof);
  };
  const uint64_t fileSize = endingAt(0).size();
  EXPECT_EQ(Engine(endingAt(fileSize)).Info().tracks[1].sampleCount, 3u);
  EXPECT_EQ(Engine(endingAt(fileSize + 1)).Info().tracks[1].sampleCount, 2u);
}

TEST(FragmentIndex, FailsOnARunWithoutHeaderDurationsOrSizes) {
  const auto open = [](const Bytes& traf) {
    return Engine(Cat(Movie({Track{}}).bytes, Box("moof", traf), Box("mdat", Zeros(9)))).status;
  };
  EXPECT_EQ(open(Traf({.duration = 1, .size = 1}, {0})), MP4_STATUS_OK);
  EXPECT_EQ(open(Traf({.duration = 1}, {0})), MP4_STATUS_INVALID_DATA);
  EXPECT_EQ(open(Traf({.size = 1}, {0})), MP4_STATUS_INVALID_DATA);
}

// Nothing says where the data of a run without sizes ends, nor so whether it is in the file: a
// last fragment of such a run is passed over as one whose data is still to come.
TEST(FragmentIndex, LeavesOutALastFragmentWhoseSizesAreStatedNowhere) {
  const MovieFile movie = Movie({Track{.samples = Samples(2, 10)}});
  const auto ending = [&](const TfhdFields& header) {
    return Engine(Cat(movie.bytes, Box("moof", Traf(header, {std::nullopt}))));
  };
  const Engine unsized = ending({.baseDataOffset = 8, .duration = 1});
  EXPECT_EQ(unsized.status, MP4_STATUS_OK);
  EXPECT_EQ(unsized.Info().tracks[0].sampleCount, 2u);
  EXPECT_EQ(ending({.baseDataOffset = 8, .duration = 1, .size = 10}).Info().tracks[0].sampleCount,
            3u);
}

// In a file of more than 4 GiB, each run may count as many samples as it does.
TEST(FragmentIndex, RefusesRunsWhoseCountsWrapAround) {
  const Bytes mvex = Box("mvex", Trex({.duration = 40, .size = 10}));
  MovieFile file = Movie({Track{}}, {.extraMoov = mvex, .hole = uint64_t{1} << 32});
  const Bytes traf =
      Box("traf", Tfhd(), Trun({.sampleCount = 0x8000'0000}), Trun({.sampleCount = 0x8000'0001}));
  file.bytes = Cat(file.bytes, Box("moof", traf), Box("mdat", Zeros(9)));
  const Engine engine(file);
  EXPECT_EQ(engine.status, MP4_STATUS_INVALID_DATA);
  EXPECT_THAT(engine.hostRequests, testing::IsEmpty());
}

// Its runs may count as many samples as the file has bytes, each: together they would be more than
// the file could hold.
TEST(FragmentIndex, SetsNoRoomAsideForATrackFragmentWithoutHeader) {
  const auto file = [](uint32_t count) {
    const Bytes headless = Box("traf", Trun({.sampleCount = count}), Trun({.sampleCount = count}));
    return Cat(Head(), Box("moof", headless), Box("mdat", Zeros(9)),
               Fragment({{{kAudio}, {}, Samples(2, 10)}}));
  };
  const Engine engine(file(static_cast<uint32_t>(file(0).size())));
  ASSERT_EQ(engine.status, MP4_STATUS_OK);
  EXPECT_EQ(engine.Info().entryCount, 2u);
}

}  // namespace
}  // namespace test
