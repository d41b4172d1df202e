/*
 * Probes H.264 tracks built from hand-coded units and checks what is learned from them:
 * interlacing, whether a sample holds a single field, the display aspect and the parameter sets.
 * AvcTrack makes tracks with length prefixes and the sets in the configuration, while the other
 * tracks use start codes and carry the sets in the sample. The field and aspect tests supply two
 * samples, because one alone leaves those values unset. The last tests feed cut and hostile
 * headers to the same path.
 */
#include <gmock/gmock.h>

#include <chrono>

#include "tests/demux/engine.h"
#include "tests/demux/probes/h264_units.h"
#include "tests/demux/probes/probing.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

// The low five bits of the first byte give the unit type: 9 is an access unit delimiter, 6 below
// is SEI and 12 is filler data. None of them is a slice.
const Bytes kDelimiter = Hex("09 10");
const Bytes kSei = Hex("06 05 01 AA 80");
const Bytes kFiller = Hex("0C FF FF 80");

// Two equal samples behind length prefixes, with the parameter sets in the configuration.
VideoTrack AvcTrack(const Bytes& sps, const std::vector<Bytes>& units, uint32_t lengthSize = 4) {
  // One lengthSize both writes the prefixes and tells the probe how to read them, so the two can't
  // disagree.
  return {.codec = "avc "_4cc,
          .samples = std::vector(2, AvcSample(units, lengthSize)),
          .config = WithStartCodes({sps, PlainPps()}),
          .size = {720, 576},
          .lengthSize = lengthSize};
}

TEST(H264Probes, TellASingleFieldFromAnythingMore) {
  const Bytes top = IntraSlice(kTopField);
  const Bytes restOfTop = IntraSlice(kTopField, 400);
  // In H.264 an SEI unit after a slice begins the next access unit. That is why SEI between two
  // slices of one field makes the answer false, while filler between them, or SEI after the last
  // slice, does not. A sample without slices has nothing to speak against a single field.
  const struct {
    const char* name;
    std::vector<Bytes> units;
    bool singleField;
  } cases[] = {
      {"one field", {IntraSlice(kBottomField)}, true},
      {"two slices of a field", {top, restOfTop}, true},
      {"units around a field", {kDelimiter, kSei, top, kFiller, restOfTop, kDelimiter, kSei}, true},
      {"no slices", {kSei}, true},
      {"a frame", {IntraSlice(kFrame)}, false},
      {"both fields", {top, restOfTop, IntraSlice(kBottomField)}, false},
      {"fields of two frames", {top, IntraSlice(kTopField, 0, 1)}, false},
      {"a slice of the next access unit", {top, kSei, restOfTop}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const uint32_t lengthSize : {1u, 2u, 3u, 4u}) {
      const ProbeResult found = ProbeVideo(AvcTrack(InterlacedSps(), c.units, lengthSize));
      EXPECT_EQ(found.fieldPerSample, c.singleField) << lengthSize;
      EXPECT_EQ(found.interlaced, 1);
    }
    // With start codes there is no separate configuration, so the parameter sets have to come
    // first in the sample for the slices to be readable.
    const Bytes sample =
        Cat(WithStartCodes({InterlacedSps(), PlainPps()}), WithStartCodes(c.units));
    for (const FourCC codec : {"h264"_4cc, "ai5p"_4cc}) {
      // The second sample holds no usable unit. It is there because a track of one sample settles
      // nothing about fields.
      const ProbeResult found = ProbeVideo({.codec = codec, .samples = {sample, Hex("AA")}});
      EXPECT_EQ(found.fieldPerSample, c.singleField);
      EXPECT_EQ(found.interlaced, 1);
    }
  }
}

TEST(H264Probes, FieldsNeedAnInterlacedSequenceAndItsPictureParameterSet) {
  const ProbeResult progressive = ProbeVideo(AvcTrack(AvcSps(), {kSei}));
  EXPECT_EQ(progressive.interlaced, 0);
  EXPECT_EQ(progressive.fieldPerSample, 0);

  VideoTrack track = AvcTrack(InterlacedSps(), {IntraSlice(kTopField)});
  // The first configuration lacks both sets and the second just the picture parameter set. A slice
  // header can't be read without either, so the field in the sample must go unreported.
  for (const Bytes& config : {Bytes{}, WithStartCodes({InterlacedSps()})}) {
    track.config = config;
    EXPECT_EQ(ProbeVideo(track).fieldPerSample, 0);
  }
}

TEST(H264Probes, OneSampleProvesNothing) {
  VideoTrack track = AvcTrack(InterlacedSps(Bits().U(8, 4)), {IntraSlice(kTopField)});
  // The sequence is interlaced and codes an aspect, so the zeros below come from the missing
  // second sample and not from missing data. Capturing parameter sets, tested further down, does
  // work with one sample.
  track.samples.resize(1);
  const ProbeResult found = ProbeVideo(track);
  EXPECT_EQ(found.Aspect(), Pair(0, 0));
  EXPECT_EQ(found.interlaced, 0);
  EXPECT_EQ(found.fieldPerSample, 0);
}

TEST(H264Probes, OnlyShortPrefixesNeedMemoryFromTheHost) {
  for (const uint32_t lengthSize : {2u, 4u}) {
    VideoTrack track = AvcTrack(InterlacedSps(), {IntraSlice(kTopField)}, lengthSize);
    track.hostHasMemory = false;
    // A four-byte prefix is as long as a start code, and that size must still give a result when
    // the host has no memory. With two-byte prefixes the field goes undetected.
    EXPECT_EQ(ProbeVideo(track).fieldPerSample, lengthSize == 4);
  }
}

TEST(H264Probes, FillInAnOpenAspect) {
  // Codes an aspect in the sequence, or none for nullopt, and returns the track's aspect after
  // probing. The argument before is the aspect the track already had.
  const auto aspectOf = [](const std::optional<Bits>& coded, Pair before = {}) {
    VideoTrack track = AvcTrack(InterlacedSps(coded), {kSei});
    track.aspect = before;
    return ProbeVideo(track).Aspect();
  };
  // Code 4 is a sample aspect of 16:11, which at 720 x 576 gives 20:11, taken as 16:9. Code 255
  // spells out 16:15 and gives exactly 4:3. An aspect with both terms set is kept, one with a zero
  // term counts as open, and code 0 leaves even that alone.
  EXPECT_EQ(aspectOf(Bits().U(8, 4)), Pair(16, 9));
  EXPECT_EQ(aspectOf(Bits().U(8, 255).U(16, 16).U(16, 15)), Pair(4, 3));
  EXPECT_EQ(aspectOf(Bits().U(8, 20)), Pair(1, 1));
  EXPECT_EQ(aspectOf(Bits().U(8, 4), {5, 4}), Pair(5, 4));
  EXPECT_EQ(aspectOf(Bits().U(8, 4), {5, 0}), Pair(16, 9));
  EXPECT_EQ(aspectOf(Bits().U(8, 0), {5, 0}), Pair(5, 0));
  EXPECT_EQ(aspectOf(std::nullopt), Pair(0, 0));
}

TEST(H264Probes, CaptureTheParameterSetsOfASampleWithStartCodes) {
  const Bytes sps = WithStartCodes({AvcSps()});
  const Bytes pps = WithStartCodes({AvcPps()});
  const Bytes slice = WithStartCodes({AvcIdrSlice()});
  const Bytes sei = WithStartCodes({kSei});
  // Dropping the first zero leaves three-byte start codes, which the captured configuration must
  // keep as they are.
  const Bytes shortCoded = Cat(Slice(sps, 1), Slice(pps, 1));
  // The capture runs from the first readable sequence set through the first picture set after it,
  // with any unit in between. Another unit has to follow, so sets that end the sample, or have a
  // bare start code behind them, give nothing.
  const struct {
    const char* name;
    Bytes sample, config;
  } cases[] = {
      {"plain", Cat(sps, pps, slice), Cat(sps, pps)},
      {"other units", Cat(sei, pps, sps, sei, pps, pps, slice), Cat(sps, sei, pps)},
      {"short start codes", Cat(shortCoded, Slice(slice, 1)), shortCoded},
      {"a damaged set first", Cat(U32(1), Hex("67 42 03 0A"), sps, pps, slice), Cat(sps, pps)},
      {"nothing after the sets", Cat(sps, pps), {}},
      {"only a start code after them", Cat(sps, pps, U32(1)), {}},
      {"no sequence", Cat(pps, slice), {}},
      {"sets out of order", Cat(pps, sps, slice), {}},
  };
  for (const auto& c : cases) {
    const ProbeResult found = ProbeVideo({.codec = "h264"_4cc, .samples = {c.sample}});
    EXPECT_EQ(found.config, c.config) << c.name;
    EXPECT_EQ(found.rawConfig, c.config) << c.name;
  }
}

TEST(H264Probes, ReadASequenceThatEndsInsideItsVui) {
  const Bytes whole = InterlacedSps(Bits().U(8, 4));
  // The aspect comes first in the VUI, so losing the last byte must not lose the aspect.
  const Bytes cut = Slice(whole, 0, whole.size() - 1);
  EXPECT_EQ(ProbeVideo(AvcTrack(cut, {kSei})).Aspect(), Pair(16, 9));
}

TEST(H264Probes, StayInsideASampleThatIsCutShort) {
  // With both sets, a slice and SEI in one sample, the cuts can fall inside each of these kinds of
  // unit.
  const std::vector<Bytes> units = {InterlacedSps(), PlainPps(), IntraSlice(kTopField), kSei};
  ProbeEveryCut({.codec = "h264"_4cc, .samples = {WithStartCodes(units)}});
  for (const uint32_t lengthSize : {1u, 3u, 4u}) {
    ProbeEveryCut(AvcTrack(InterlacedSps(), units, lengthSize));
  }
}

// Each of these units announces a list that goes on through all the units after it.
TEST(H264Probes, ManyEndlessHeadersCostNoMoreThanTheirBytes) {
  // If a list were read past the end of its unit, each of the 20,000 units would run through those
  // behind it, about 200 million unit reads instead of 20,000.
  constexpr uint32_t kEndless = 1'000'000'000;
  const Bytes sps = Bits().U(8, 77).U(16, 30).UE(0).UE(0).UE(1).Raw("0 1 1").UE(kEndless).Nal(0x67);
  const Bytes pps = Bits().UE(0).UE(0).Raw("0 0").UE(kEndless).UE(0).Nal(0x68);
  // Turns weighted prediction on, so that a P slice carries a table of weights. The slice below
  // claims a billion references, which makes that table the endless list.
  const Bytes weightedPps = Bits().Raw("1 1 0 0 1 1 1 1 00 1 1 1 0 0 0").Nal(0x68);
  const Bytes slice = Bits().Raw("1 1 1 0000 1 0 0000 1").UE(kEndless).Raw("0 1 1").Nal(0x01);
  const auto many = [](const Bytes& unit) { return WithStartCodes(std::vector(20'000, unit)); };

  const auto start = std::chrono::steady_clock::now();
  // Each repeated unit comes with the sets it depends on, since a slice whose sets are unknown
  // could be dropped before its list is reached.
  for (const Bytes& sample : {many(sps), Cat(WithStartCodes({InterlacedSps()}), many(pps)),
                              Cat(WithStartCodes({InterlacedSps(), weightedPps}), many(slice))}) {
    ProbeVideo({.codec = "h264"_4cc, .samples = {sample, Hex("AA")}});
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // else minutes
}

}  // namespace
}  // namespace test
