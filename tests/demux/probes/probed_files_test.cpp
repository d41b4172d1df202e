// What the probes find reaches the descriptions of an opened file.
#include <gmock/gmock.h>

#include "tests/demux/engine.h"
#include "tests/demux/probes/h264_units.h"
#include "tests/demux/probes/probing.h"

namespace test {
namespace {

// The engine is gone once this returns, so callers compare the copies in config and rawConfig and
// leave the inherited pointers alone.
ProbeResult Describe(const Track& track) {
  const Engine engine(Movie({track}));
  EXPECT_EQ(engine.status, MP4_STATUS_OK);
  return ProbeResult(engine.Streams().at(0));
}

// Top and bottom fields in turn make 4 samples into 2 frames of 2 x 20 ms each, which is 400,000
// units of 100 ns. The loop varies the length prefix because the slice header begins right behind
// it.
TEST(ProbedFiles, TwoSamplesOfOneFieldEachMakeAFrame) {
  for (const uint8_t lengthSize : {uint8_t{1}, uint8_t{2}, uint8_t{4}}) {
    const Bytes top = AvcSample({IntraSlice(kTopField)}, lengthSize);
    const Bytes bottom = AvcSample({IntraSlice(kBottomField)}, lengthSize);
    const Bytes avcC =
        AvcC({.lengthSize = lengthSize, .sps = {InterlacedSps()}, .pps = {PlainPps()}});
    Track track{.entry = VisualEntry({.children = avcC}),
                .samples = {top, bottom, top, bottom},
                .duration = 20};
    const ProbeResult fields = Describe(track);
    EXPECT_EQ(fields.fieldPerSample, 1);
    EXPECT_EQ(fields.interlaced, 1);
    EXPECT_EQ(fields.sampleCount, 2u);
    EXPECT_DOUBLE_EQ(fields.meanSampleDuration, 400'000);
    // Only the description counts in frames; the four samples still come out one by one, unjoined.
    EXPECT_EQ(Demultiplex(Movie({track})).at(1).Data(), track.samples);

    // Here each sample holds both fields and is a whole frame already, so the count stays 4 while
    // the stream remains interlaced.
    track.samples.assign(4, Cat(top, bottom));
    const ProbeResult frames = Describe(track);
    EXPECT_EQ(frames.fieldPerSample, 0);
    EXPECT_EQ(frames.interlaced, 1);
    EXPECT_EQ(frames.sampleCount, 4u);
  }
}

TEST(ProbedFiles, AnH264EntryGetsItsParameterSetsFromTheFirstSample) {
  const Bytes sets = WithStartCodes({InterlacedSps(Bits().U(8, 4)), PlainPps()});
  const Bytes frame = WithStartCodes({IntraSlice(kFrame)});
  const Track track{.entry = VisualEntry({.format = "h264", .width = 720, .height = 576}),
                    .samples = {Cat(sets, frame), frame}};
  const ProbeResult found = Describe(track);
  EXPECT_EQ(found.codec, "h264"_4cc);
  // The configuration ends where the frame begins, start codes included, and the second sample,
  // which has no sets, adds nothing.
  EXPECT_EQ(found.config, sets);
  EXPECT_EQ(found.rawConfig, sets);
  EXPECT_EQ(found.Aspect(), Pair(16, 9));
  // A sequence parameter set that allows fields is enough for this, although both slices are coded
  // as frames.
  EXPECT_EQ(found.interlaced, 1);
  EXPECT_EQ(found.fieldPerSample, 0);
  EXPECT_EQ(Demultiplex(Movie({track}), kWithHeaders).at(1).Data(), track.samples);
}

TEST(ProbedFiles, AnAmrEntrysTypeDecidesItsMagicLine) {
  for (const auto& [type, magic] :
       {std::pair{"samr", "#!AMR\n"}, std::pair{"sawb", "#!AMR-WB\n"}}) {
    const ProbeResult found = Describe(
        {.handler = "soun", .entry = SoundEntry({.format = type}), .samples = Samples(2, 32)});
    EXPECT_EQ(found.config, Text(magic));
    EXPECT_EQ(found.rawConfig, Text(magic));
  }
}

}  // namespace
}  // namespace test
