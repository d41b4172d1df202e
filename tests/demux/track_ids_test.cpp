// Streams are told apart by the IDs of their tracks, also where the track headers do not tell them
// apart.
#include <optional>

#include "tests/demux/engine.h"

namespace test {
namespace {

using testing::ElementsAre;
using HeaderId = std::optional<uint32_t>;  // none: the track has no header

// A track whose header has the ID, or that has no header.
Track WithHeader(Track track, HeaderId id) {
  if (id) {
    track.replace.push_back(Tkhd({.trackId = *id}));
  } else {
    track.omit.push_back("tkhd");
  }
  return track;
}

// A video track and two sound tracks, whose headers have these IDs.
MovieFile ThreeTracks(const std::vector<HeaderId>& ids) {
  const Track tracks[] = {
      {.samples = Samples(3, 20)},
      {.handler = "soun", .samples = Samples(5, 10, 1), .duration = 20},
      {.handler = "soun",
       .entry = SoundEntry({.sampleRate = 32000, .children = Esds({.config = Hex("12 90")})}),
       .samples = Samples(4, 12, 2),
       .duration = 32}};
  return Movie({WithHeader(tracks[0], ids[0]), WithHeader(tracks[1], ids[1]),
                WithHeader(tracks[2], ids[2])});
}

// What a stream announces and delivers.
struct Stream {
  MP4StreamDescription description;
  Bytes config;
  Bytes rawConfig;
  std::vector<Piece> pieces;
};

std::vector<Stream> Read(const MovieFile& file) {
  Engine engine(file);
  Parser parser(engine);
  parser.Run();
  std::vector<Stream> streams;
  for (const MP4StreamDescription& d : engine.Streams()) {
    streams.push_back({d,
                       {d.decoderConfig, d.decoderConfig + d.decoderConfigSize},
                       {d.rawDecoderConfig, d.rawDecoderConfig + d.rawDecoderConfigSize},
                       parser[d.trackId].pieces});
  }
  return streams;
}

TEST(TrackIds, AreGivenAnewWhereAHeaderRepeatsOneOrIsMissing) {
  constexpr uint32_t kLast = UINT32_MAX;
  const struct {
    std::vector<HeaderId> headers;
    std::vector<uint32_t> streams;
  } cases[] = {
      {{7, 7, 2}, {7, 8, 2}},
      {{4, std::nullopt, 9}, {4, 10, 9}},
      {{5, std::nullopt, std::nullopt}, {5, 6, 7}},
      {{3, 0, 0}, {3, 0, 4}},  // 0 is no ID of the standard, but a track may have it
      {{kLast, kLast, 1}, {kLast, 2, 1}},
  };
  for (const auto& [headers, ids] : cases) {
    SCOPED_TRACE(testing::PrintToString(ids));
    // Each stream comes out as from a file whose headers have the IDs that the streams are given.
    const std::vector<Stream> expected = Read(ThreeTracks({ids[0], ids[1], ids[2]}));
    const std::vector<Stream> actual = Read(ThreeTracks(headers));
    ASSERT_EQ(actual.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const MP4StreamDescription& found = actual[i].description;
      const MP4StreamDescription& wanted = expected[i].description;
      EXPECT_EQ(found.trackId, ids[i]);
      EXPECT_EQ(found.codec, wanted.codec);
      EXPECT_EQ(found.sampleCount, wanted.sampleCount);
      EXPECT_EQ(found.duration, wanted.duration);
      EXPECT_EQ(found.sampleRate, wanted.sampleRate);
      EXPECT_EQ(found.meanSampleDuration, wanted.meanSampleDuration);
      EXPECT_EQ(found.bitRate, wanted.bitRate);
      EXPECT_EQ(actual[i].config, expected[i].config);
      EXPECT_EQ(actual[i].rawConfig, expected[i].rawConfig);
      EXPECT_EQ(actual[i].pieces, expected[i].pieces);
    }
  }
}

// Room that the index keeps for samples that never come belongs to no track, not even to one of
// ID 0.
TEST(TrackIds, LeaveRoomForMissingSamplesToNoStream) {
  const std::vector<Bytes> samples = Samples(7, 10);
  const Track sound{.handler = "soun", .samples = samples, .duration = 20};
  // Its sizes claim 23 samples, and its runs of chunks, out of order, do not bound them; the chunk
  // offsets place 7.
  const Track claimingMore =
      WithHeader({.handler = "soun",
                  .samples = samples,
                  .duration = 20,
                  .replace = {Stsc({{1, 1}, {1, 1}}), Stsz(std::vector<uint32_t>(23, 10))}},
                 0);
  // A last fragment whose data would lie past the end of the file.
  const Bytes unwritten =
      Box("moof", Box("traf", Tfhd({.trackId = 0}), Trun({.dataOffset = 100000, .sizes = {5, 5}})));
  const MovieFile files[] = {
      Movie({claimingMore}),
      Movie({WithHeader(sound, 0)},
            {.extraMoov = Box("mvex", Trex({.trackId = 0, .duration = 20})), .after = unwritten}),
  };
  for (const MovieFile& file : files) {
    SCOPED_TRACE(&file - files);
    Engine engine(file);
    ASSERT_EQ(engine.Streams().size(), 1u);
    EXPECT_EQ(engine.Streams()[0].trackId, 0u);
    EXPECT_EQ(engine.Streams()[0].sampleCount, 7u);
    EXPECT_GT(engine.Info().entryCount, 7u);
    Parser parser(engine);
    parser.Run(parser.Seek({.trackId = 0}).fileOffset);  // as a pulled stream starts
    EXPECT_EQ(parser[0].Data(), samples);
  }
}

// Fragments name tracks by the IDs in their headers. Where two tracks have one, the first gives the
// times and the last takes the samples, and a track that was given an ID is named by none.
TEST(TrackIds, LeadFragmentsToTheTracksWhoseHeadersHaveThem) {
  const Track first{.samples = Samples(2, 10)};
  const Track second{.timescale = 500, .samples = Samples(1, 10, 1)};
  const Track sound{.handler = "soun", .samples = Samples(3, 10, 2), .duration = 20};
  const Bytes mvex = Box("mvex", Trex({.trackId = 1, .duration = 40, .size = 6}),
                         Trex({.trackId = 2, .duration = 40, .size = 6}),
                         Trex({.trackId = 3, .duration = 40, .size = 6}));
  const std::vector<Bytes> fragmentSamples = Samples(2, 6, 3);
  const Bytes fragment = Fragment({{.header = {.trackId = 1}, .samples = fragmentSamples},
                                   {.header = {.trackId = 2}, .samples = Samples(1, 6, 4)},
                                   {.header = {.trackId = 3}, .samples = Samples(1, 6, 5)}});
  Engine engine(Movie({WithHeader(first, 1), WithHeader(second, 1), WithHeader(sound, {})},
                      {.extraMoov = mvex, .after = fragment}));
  const std::vector<MP4StreamDescription> streams = engine.Streams();
  ASSERT_EQ(streams.size(), 3u);
  EXPECT_EQ(streams[0].sampleCount, 2u);
  EXPECT_EQ(streams[1].trackId, 2u);
  EXPECT_EQ(streams[1].sampleCount, 3u);
  EXPECT_EQ(streams[2].trackId, 3u);
  EXPECT_EQ(streams[2].sampleCount, 3u);

  Parser parser(engine);
  parser.Run();
  EXPECT_EQ(parser[1].Data(), first.samples);
  std::vector<Bytes> secondSamples = second.samples;
  secondSamples.insert(secondSamples.end(), fragmentSamples.begin(), fragmentSamples.end());
  EXPECT_EQ(parser[2].Data(), secondSamples);
  // The first track's timescale and decode time, after its own two samples of 40 ms.
  EXPECT_THAT(parser[2].Milliseconds(), ElementsAre(0, 80, 120));
  EXPECT_EQ(parser[3].Data(), sound.samples);
}

}  // namespace
}  // namespace test
