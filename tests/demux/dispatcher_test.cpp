/*
 * Checks what each push hands to the sinks and how many bytes it reports as taken. The tests build
 * a small movie from samples of known sizes, open it in an Engine and push ranges of it through a
 * Parser, whose sinks, looked up by track ID, keep the pieces. The expected counts follow from
 * where the samples lie in the media data, so a changed sample size shifts the later offsets of
 * its test. The first group walks through one interleaved file, the next covers sample order and
 * empty samples, and the rest start codes and ADTS headers.
 */
#include <algorithm>

#include "tests/demux/engine.h"
#include "tests/support/failing_new.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// In units of 100 ns: 10,000,000 / 8, from a timescale of 8 and a duration of 1.
constexpr int64_t kEighth = 1'250'000;  // of a second, which is how long samples last here

// The sync table names the first sample alone, which is why the expected pieces of a second
// picture lack kSync.
Track Video(std::vector<Bytes> samples, uint8_t lengthSize = 4) {
  return {.timescale = 8,
          .entry = VisualEntry({.children = AvcC({.lengthSize = lengthSize})}),
          .samples = std::move(samples),
          .duration = 1,
          .syncSamples = {{1}}};
}

Track Audio(std::vector<Bytes> samples, const Bytes& entry = {}) {
  return {.handler = "soun",
          .timescale = 8,
          .entry = entry,
          .samples = std::move(samples),
          .duration = 1};
}

Pushed Took(uint64_t count) { return {MP4_STATUS_OK, static_cast<uint32_t>(count)}; }
constexpr Pushed kEnded{MP4_STATUS_END_OF_DATA, 0};

class Dispatch : public testing::Test {
 protected:
  // The tracks take turns in the file. Counted from `start`, the first picture has bytes 0 to 49,
  // the first sound 50 to 79, the second picture 80 to 99 and the second sound 100 to 109.
  const std::vector<Bytes> pictures = Samples({50, 20});
  const std::vector<Bytes> sounds = Samples({30, 10}, 1);
  Engine engine{Movie({Video(pictures), Audio(sounds)})};
  const uint64_t start = engine.file.mediaDataStart;
  // Has to come after the engine, so that it is destroyed first: its destructor still calls the
  // demuxer.
  Parser parser{engine};
};

TEST_F(Dispatch, DeliversOnePieceAPush) {
  EXPECT_EQ(parser.Push(0, 5), Took(5));
  EXPECT_EQ(parser.Push(5, start - 5), Took(start - 5));
  EXPECT_EQ(parser.Push(start, 0), Took(0));
  EXPECT_THAT(parser[1].pieces, IsEmpty());

  // A gap and the sample behind it go in one push: 3 bytes before the media data and 20 of the
  // picture make 23.
  EXPECT_EQ(parser.Push(start - 3, 23), Took(23));
  EXPECT_EQ(parser.Push(start + 20, 29), Took(29));
  // Far more is offered here, but the push stops where the sample ends, so it takes the one byte
  // left of the 50.
  EXPECT_EQ(parser.Push(start + 49), Took(1));
  EXPECT_EQ(parser.Push(start + 50), Took(30));
  EXPECT_EQ(parser.Push(start + 80), Took(20));
  EXPECT_EQ(parser.Push(start + 100), Took(10));
  EXPECT_EQ(parser.Push(start + 110), kEnded);
  // Times come with the piece that starts a sample. The later ones carry -1, the default of Piece.
  EXPECT_THAT(parser[1].pieces,
              ElementsAre(Piece{Slice(pictures[0], 0, 20), kStart | kSync, 0, kEighth},
                          Piece{Slice(pictures[0], 20, 29), kSync},
                          Piece{Slice(pictures[0], 49), kEnd | kSync},
                          Piece{pictures[1], kStart | kEnd, kEighth, 2 * kEighth}));
  EXPECT_EQ(parser[2].Data(), sounds);
}

TEST_F(Dispatch, ConsumesTheSamplesOfAnInactiveStreamOnItsWay) {
  parser[2].active = false;
  EXPECT_EQ(parser.Push(start), Took(50));
  EXPECT_EQ(parser.Push(start + 50, 10), Took(10));
  // The 20 bytes left of the inactive sound count as taken, and the push goes on into the picture:
  // 20 + 20.
  EXPECT_EQ(parser.Push(start + 60), Took(40));
  EXPECT_EQ(parser.Push(start + 100), Took(10));
  EXPECT_EQ(parser.Push(start + 110), kEnded);
  EXPECT_EQ(parser[1].Data(), pictures);
  EXPECT_THAT(parser[2].pieces, IsEmpty());
}

// With nothing to deliver to, one push runs through the samples of both tracks instead of stopping
// at the first. A reset leaves the parser's number valid for pushing but detaches its sinks, so a
// seek on track 1 is then refused.
TEST_F(Dispatch, DeliversNothingWithoutDeliverersOrAfterAReset) {
  const int32_t unattached = engine->NewParser(nullptr);
  Bytes bytes = engine.file.bytes;
  uint32_t consumed = 0;
  EXPECT_EQ(engine->PushData(unattached, 0, bytes.data(), 200, &consumed), MP4_STATUS_OK);
  EXPECT_EQ(consumed, start + 110);

  ASSERT_EQ(engine->ResetParsers(), MP4_STATUS_OK);
  EXPECT_EQ(parser.Push(start), Took(110));
  EXPECT_THAT(parser[1].pieces, IsEmpty());
  EXPECT_EQ(parser.Seek({.trackId = 1}).status, MP4_STATUS_INVALID_ARGUMENT);
}

// The 50 refused bytes still count as taken. The caller goes on behind them, and the piece is not
// offered again.
TEST_F(Dispatch, PassesOnTheDeliverersFailureAndMovesOn) {
  parser[1].answer = MP4_STATUS_DELIVERY_FAILED;
  EXPECT_EQ(parser.Push(start), (Pushed{MP4_STATUS_DELIVERY_FAILED, 50}));
  EXPECT_EQ(parser.Push(start + 50), Took(30));
  EXPECT_THAT(parser[2].Data(), ElementsAre(sounds[0]));
}

// Starting at byte 80 leaves the first picture and the first sound behind, and neither is
// delivered late. Byte 120 lies behind the last sound too, which ends at 110.
TEST_F(Dispatch, PassesOverSamplesThatLieBehindThePushedBytes) {
  EXPECT_EQ(parser.Push(start + 80), Took(20));
  EXPECT_THAT(parser[1].Data(), ElementsAre(pictures[1]));
  EXPECT_THAT(parser[2].pieces, IsEmpty());

  // With only such samples left the end comes at once, so that it does not look like a stall.
  EXPECT_EQ(parser.Push(start + 120), kEnded);
}

TEST(DispatchOrder, FollowsTheFileAndPassesOverASampleInsideAnother) {
  Track track = Audio(Samples({10, 30, 5, 10}));
  // This first movie only tells where the media data starts, for the chunk offsets below. They
  // hold as long as the replaced table does not move that data.
  const uint64_t start = Movie({track}).mediaDataStart;
  // By offset, the second sample has bytes 0 to 29, the third 10 to 14 and so inside it, the
  // fourth 30 to 39 and the first 45 to 54. The third is passed over and the first comes last,
  // with its time of 0.
  track.replace = {Stco({start + 45, start, start + 10, start + 30})};
  const MovieFile file = Movie({track});
  Sink sink = Demultiplex(file)[1];
  EXPECT_THAT(sink.Data(), ElementsAre(file.Read(start, 30), file.Read(start + 30, 10),
                                       file.Read(start + 45, 10)));
  EXPECT_THAT(sink.Milliseconds(), ElementsAre(125, 375, 0));
}

TEST(DispatchOrder, LosesNoEmptySample) {
  // Each empty sample shares its offset with the next picture, and the last two end the file.
  const std::vector<Bytes> sounds(40);
  std::vector<Bytes> pictures(40, AvcSample({AvcPSlice()}));
  pictures[20] = pictures[39] = {};
  const MovieFile file = Movie({Video(pictures), Audio(sounds)}, {.moovFirst = true});
  for (const MP4ParserOptions& options : {MP4ParserOptions{}, kWithHeaders}) {
    for (const size_t pieceSize : {size_t{1}, Parser::kAll}) {
      auto sinks = Demultiplex(file, options, pieceSize);
      // An assertion rather than an expectation, since the next line reads index 20.
      ASSERT_EQ(sinks[1].Data().size(), pictures.size());
      EXPECT_THAT(sinks[1].Data()[20], IsEmpty());
      EXPECT_EQ(sinks[2].Data(), sounds);
    }
  }
}

// The samples after the first are empty, so their offsets alone do not order them. Their start
// times are 125 ms apart, so two that changed places would show up as a step back.
TEST(DispatchOrder, KeepsEmptySamplesAtOneOffsetInDecodeOrder) {
  std::vector<size_t> sizes(60);
  sizes[0] = 10;
  const MovieFile file = Movie({Audio(Samples(sizes)), Audio(Samples(sizes))});
  for (const auto& [trackId, sink] : Demultiplex(file)) {
    EXPECT_THAT(sink.Milliseconds(), testing::SizeIs(60));
    EXPECT_TRUE(std::ranges::is_sorted(sink.Milliseconds()));
  }
}

TEST(DispatchOrder, DeliversAnEmptySampleWhereTheGapEndsWithThePushedBytes) {
  Engine engine(Movie({Audio(Samples({0, 0}))}));
  Parser parser(engine);
  const uint64_t start = engine.file.mediaDataStart;
  // The push that takes the gap also delivers the first empty sample. The second needs a push of
  // its own, which takes 0 bytes and yet makes progress, and only then does the end come.
  EXPECT_EQ(parser.Push(0, start), Took(start));
  EXPECT_EQ(parser[1].Data().size(), 1u);
  EXPECT_EQ(parser.Push(start, 0), Took(0));
  EXPECT_EQ(parser[1].Data().size(), 2u);
  EXPECT_EQ(parser.Push(start, 0), kEnded);
}

TEST(DispatchOrder, ReachesSamplesBeyond4GiB) {
  const std::vector<Bytes> sounds = Samples(3, 10);
  Engine engine(Movie({Audio(sounds)}, {.hole = uint64_t{1} << 32}));
  Parser parser(engine);
  EXPECT_EQ(engine.Info().mediaDataSize, (uint64_t{1} << 32) + 30);
  // The hole lies before the samples, so these 100 bytes belong to none of them.
  EXPECT_EQ(parser.Push(engine.file.mediaDataStart, 100), Took(100));
  EXPECT_THAT(parser[1].pieces, IsEmpty());
  // Four bytes before the second sample is still inside the first, whose start has been missed, so
  // the output begins with the second.
  parser.Run(parser.Seek({.trackId = 1, .sampleNumber = 1}).fileOffset - 4);
  EXPECT_THAT(parser[1].Data(), ElementsAre(sounds[1], sounds[2]));
}

// The parameter is the size of a NAL unit's length prefix.
class StartCodes : public testing::TestWithParam<uint8_t> {
 protected:
  const uint8_t prefix = GetParam();
  // Covers an empty unit and one of a single byte. The sample takes 4 * prefix + 40 bytes, 48 with
  // a prefix of 2.
  const std::vector<Bytes> units = Samples({9, 1, 0, 30});
  const Bytes sample = AvcSample(units, prefix);
  const Bytes configuration = WithStartCodes({AvcSps(), AvcPps()});
};
INSTANTIATE_TEST_SUITE_P(Prefixes, StartCodes, testing::Values(1, 2, 3, 4));

TEST_P(StartCodes, ReplaceThePrefixesWhateverThePieceSize) {
  // 255 is the greatest length that a prefix of one byte can state, so the same units suit each
  // prefix size.
  const Bytes longer = AvcSample(Samples(3, 255), prefix);
  Engine engine(Movie({Video({sample, longer, sample}, prefix)}));
  EXPECT_EQ(engine.Streams().at(0).nalLengthSize, prefix);
  // Pieces smaller than a unit work because Run offers more when nothing is taken. The last size
  // exceeds the short sample by a byte.
  for (size_t pieceSize = 1; pieceSize <= sample.size() + 1; ++pieceSize) {
    Parser parser(engine, kWithHeaders);
    parser.Run(engine.file.mediaDataStart, pieceSize);
    ASSERT_THAT(
        parser[1].Data(),
        ElementsAre(WithStartCodes(units), WithStartCodes(Samples(3, 255)), WithStartCodes(units)))
        << "by " << pieceSize;
  }
  // Without inbandVideoHeaders the length prefixes stay as they are in the file.
  EXPECT_THAT(Demultiplex(engine.file, {.adtsHeaders = 1})[1].Data(),
              ElementsAre(sample, longer, sample));
}

TEST_P(StartCodes, WaitForAWholeUnitAndSendTheConfigurationOnce) {
  Engine engine(Movie({Video({sample}, prefix)}));
  Parser parser(engine, kWithHeaders);
  const uint64_t start = engine.file.mediaDataStart;
  // The first unit has 9 bytes and only 8 are offered, so the push takes the gap but not even the
  // prefix.
  EXPECT_EQ(parser.Push(0, start + prefix + 8), Took(start));
  EXPECT_THAT(parser[1].pieces, IsEmpty());

  // However long no more bytes come, a unit is not cut, nor its sample ended.
  const size_t threeUnits = 3u * prefix + 10;
  // The first three units take 3 * prefix + 9 + 1 + 0 bytes. The fourth lacks its last byte and
  // waits.
  EXPECT_EQ(parser.Push(start, sample.size() - 1), Took(threeUnits));
  EXPECT_EQ(parser.Push(start + threeUnits, sample.size() - 1 - threeUnits), Took(0));
  EXPECT_EQ(parser.Push(start + threeUnits), Took(prefix + 30));
  // The configuration takes over the start flag, and the first data piece behind it repeats the
  // times. Both come from the same push.
  EXPECT_THAT(parser[1].pieces,
              ElementsAre(Piece{configuration, kHeader | kStart | kSync, 0, kEighth},
                          Piece{WithStartCodes({units[0], units[1], units[2]}), kSync, 0, kEighth},
                          Piece{WithStartCodes({units[3]}), kEnd | kSync}));
}

TEST_P(StartCodes, LetBytesThatFormNoUnitEndTheirSample) {
  const Bytes tooLong = Fill(prefix, 0xFF);
  // Each pair is the damaged end of a sample and what comes out for it. A rest too short to hold a
  // unit passes unchanged, while bytes behind too great a length become one unit with a start
  // code.
  const std::pair<Bytes, Bytes> tails[] = {
      {Hex("07"), Hex("07")},
      {tooLong, tooLong},
      {Zeros(prefix), U32(1)},  // an empty unit
      {Cat(tooLong, Hex("41 42")), WithStartCodes({Hex("41 42")})},
  };
  for (const auto& [tail, converted] : tails) {
    SCOPED_TRACE(testing::PrintToString(tail));
    // The tail is tried behind good units and as a whole sample. The intact last sample shows that
    // the damage does not spread.
    const MovieFile file = Movie({Video({Cat(sample, tail), tail, sample}, prefix)});
    EXPECT_THAT(
        Demultiplex(file, kWithHeaders)[1].Data(),
        ElementsAre(Cat(WithStartCodes(units), converted), converted, WithStartCodes(units)));

    // Cut into pieces, the damage may come out otherwise, but it stays within its samples.
    for (const size_t pieceSize : {1u, 3u, 5u}) {
      EXPECT_THAT(Demultiplex(file, kWithHeaders, pieceSize)[1].Data(),
                  ElementsAre(testing::_, testing::_, WithStartCodes(units)));
    }
  }
}

TEST(StartCodeBuffer, FailsThePushWhenRefusedAndLosesNothing) {
  Engine engine(Movie({Video({AvcSample({AvcIdrSlice()}, 2)}, 2)}));
  Parser parser(engine, kWithHeaders);
  const uint64_t start = engine.file.mediaDataStart;
  Bytes bytes = engine.file.Read(start, 100);
  uint32_t consumed = 0;
  // Calls PushData directly, as Parser::Push allocates memory itself before it gets there. The
  // lambda ends the life of `failing` before the checks run.
  const Status status = [&] {
    const FailingNew failing(1);
    return engine->PushData(parser.number, start, bytes.data(), 100, &consumed);
  }();
  EXPECT_EQ(status, MP4_STATUS_NO_MEMORY);
  EXPECT_EQ(consumed, 0u);

  // Nothing was taken, so pushing from the same position must deliver the whole sample.
  parser.Run(start);
  EXPECT_THAT(parser[1].Data(), ElementsAre(WithStartCodes({AvcIdrSlice()})));
}

// No configuration piece comes first and no byte changes, although kWithHeaders asks for headers:
// the samples already carry their parameter sets and start codes.
TEST(InbandHeaders, LeaveVideoThatHasStartCodesAsItIs) {
  const std::vector<Bytes> samples = {WithStartCodes({AvcSps(), AvcPps(), AvcIdrSlice()}),
                                      WithStartCodes({AvcPSlice()})};
  Track track = Video(samples);
  track.entry = VisualEntry({.format = "h264"});
  EXPECT_THAT(Demultiplex(Movie({track}), kWithHeaders)[1].pieces,
              ElementsAre(Piece{samples[0], kStart | kEnd | kSync, 0, kEighth},
                          Piece{samples[1], kStart | kEnd, kEighth, 2 * kEighth}));
}

TEST(InbandHeaders, PrecedeAacWithTheAdtsHeaderOfItsConfigurationOrRate) {
  const auto entry = [](double rate, const Bytes& config) {
    return SoundEntry({.sampleRate = rate, .children = Esds({.config = config})});
  };
  const std::vector<Bytes> sounds = Samples({371});
  // The first track's configuration outweighs the rate of its entry. The second has none and goes
  // by its rate, and the third has a rate that ADTS has no index for, so it gets no header.
  const MovieFile file = Movie({Audio(sounds, entry(48000, Hex("12 10"))),
                                Audio(sounds, entry(22050, {})), Audio(sounds, entry(22000, {}))});
  const Piece plain{sounds[0], kStart | kEnd | kSync, 0, kEighth};
  const Piece afterHeader{sounds[0], kEnd | kSync, 0, kEighth};
  const auto header = [](const char* hex) { return Piece{Hex(hex), kHeader | kStart, 0, kEighth}; };

  auto sinks = Demultiplex(file, {.adtsHeaders = 1});
  // The frame length in the header counts its own 7 bytes: 7 + 371 = 378. Unlike a video
  // configuration, the header piece has no kSync.
  EXPECT_THAT(sinks[1].pieces, ElementsAre(header("FF F1 50 80 2F 5F FC"), afterHeader));
  EXPECT_THAT(sinks[2].pieces, ElementsAre(header("FF F1 5C 80 2F 5F FC"), afterHeader));
  EXPECT_THAT(sinks[3].pieces, ElementsAre(plain));
  EXPECT_THAT(Demultiplex(file, {.inbandVideoHeaders = 1})[1].pieces, ElementsAre(plain));
}

}  // namespace
}  // namespace test
