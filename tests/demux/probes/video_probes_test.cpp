/*
 * Builds small H.263, MPEG-1/2 and MPEG-4 streams bit by bit, takes DV frames from a clip, and
 * checks what the video probes write into a stream description. The builders return whole headers
 * or pictures, which the tests join, cut or reorder into samples for ProbeVideo. What a VideoTrack
 * holds besides its samples plays the part of the sample entry, so a test can show when the
 * entry's values win over the coded ones. The last test repeats the probing on samples cut at each
 * byte.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "tests/demux/probes/probing.h"
#include "tests/support/bits.h"
#include "tests/support/clips.h"

namespace test {
namespace {

// Has no zero byte, so it can't form a start code wherever it is joined to other data.
const Bytes kCodedData = Fill(16, 0xAA);

// H.263

Bytes QcifPicture() {
  // 22 bits of start code, 8 of temporal reference and 13 of picture type, in which source format
  // 010 means QCIF, 176 x 144. The 13 bits of filler bring the total to 56, so the header ends on
  // a byte boundary after 7 bytes.
  return Bits().U(22, 0x20).U(8, 0).Raw("10 000 010 0 0000").U(13, 0x1555).ToBytes();
}

TEST(H263Probe, TakesThePictureHeaderWhereverItLies) {
  VideoTrack track{.codec = "h263"_4cc,
                   .samples = {Cat(Fill(300, 0xAA), QcifPicture(), kCodedData)}};
  const ProbeResult found = ProbeVideo(track);
  EXPECT_EQ(found.config, QcifPicture());
  EXPECT_EQ(found.rawConfig, QcifPicture());
  EXPECT_EQ(found.Size(), Pair(176, 144));
  // QCIF pixels are 12:11, and 176 x 12 to 144 x 11 is 2112:1584, or 4:3.
  EXPECT_EQ(found.Aspect(), Pair(4, 3));

  // A complete size and aspect from the sample entry are kept, though the picture header says
  // otherwise.
  track.size = {352, 288};
  track.aspect = {16, 9};
  EXPECT_EQ(ProbeVideo(track).Size(), track.size);
  EXPECT_EQ(ProbeVideo(track).Aspect(), track.aspect);
}

TEST(H263Probe, LearnsNothingFromAHeaderThatIsCutShort) {
  // Four bytes hold the start code, the temporal reference and just 2 bits of the picture type, so
  // the source format is missing. The bytes still become the configuration.
  const Bytes cut = Slice(QcifPicture(), 0, 4);
  const ProbeResult found = ProbeVideo({.codec = "h263"_4cc, .samples = {Cat(kCodedData, cut)}});
  EXPECT_EQ(found.config, cut);
  EXPECT_EQ(found.Size(), Pair(0, 0));
  EXPECT_EQ(found.Aspect(), Pair(0, 0));
}

// MPEG-1 and MPEG-2

const Bytes kSequenceHeader = Hex("000001B3 2D0240 33 FFFFE018");  // 720 x 576, 16:9
// The four bits after the start code tell the extensions apart: 1 is the sequence extension, 2 the
// display extension. Only the first of them belongs in the configuration.
const Bytes kSequenceExtension = Hex("000001B5 14 82 00 01 00 00");
const Bytes kDisplayExtension = Hex("000001B5 23 05 05 05 0B 42 12 00");
const Bytes kGroup = Hex("000001B8 00 08 00 40");

// A picture_structure of 1 is a top field, 2 a bottom field and 3 a whole frame; 0 is reserved.
Bytes MpegPicture(uint32_t picture_structure = 3) {
  return Cat(Hex("00000100 00 0F FF F8"),
             Bits().U(4, 8).U(16, 0xFFFF).U(2, 0).U(2, picture_structure).U(10, 0).Unit(0xB5),
             Hex("00000101"), kCodedData);
}

TEST(MpegVideoProbe, TakesTheSequenceHeaderWithItsFirstExtension) {
  const Bytes both = Cat(kSequenceHeader, kSequenceExtension);
  const struct {
    Bytes sample, config;
  } cases[] = {
      {Cat(kSequenceHeader, kGroup, MpegPicture()), kSequenceHeader},
      {Cat(kCodedData, both, kGroup), both},
      {Cat(both, kDisplayExtension, kGroup), both},
      {Cat(both, Hex("AA AA AA")), both},  // too few bytes for a start code
  };
  for (const auto& c : cases) {
    for (const FourCC codec : {"mpg1"_4cc, "mpg2"_4cc}) {
      // A size with a zero in it counts as missing, so the header's 720 x 576 replaces 8 x 0.
      const ProbeResult found = ProbeVideo({.codec = codec, .samples = {c.sample}, .size = {8, 0}});
      EXPECT_EQ(found.config, c.config);
      EXPECT_EQ(found.rawConfig, c.config);
      EXPECT_EQ(found.Size(), Pair(720, 576));
      EXPECT_EQ(found.Aspect(), Pair(16, 9));
    }
  }
}

// Eight pictures, of which the one at `position` begins a sequence.
VideoTrack SequenceFrom(size_t position) {
  VideoTrack track{.codec = "mpg2"_4cc, .samples = std::vector(8, MpegPicture())};
  track.samples[position] = Cat(kSequenceHeader, MpegPicture());
  return track;
}

// The probe gets samples 0 and 1 directly and reads 2 to 5 through the index. There the other
// track's entries lie in between, so sample 5 is entry 10; they must not count towards the six.
TEST(MpegVideoProbe, LooksThroughSixSamples) {
  for (size_t position = 0; position < 8; ++position) {
    EXPECT_EQ(ProbeVideo(SequenceFrom(position)).config, position < 6 ? kSequenceHeader : Bytes{})
        << position;
  }
}

TEST(MpegVideoProbe, PassesOverSamplesThatItCannotRead) {
  // The sequence header sits in the last sample that is searched, so the probe has to get past
  // both the empty sample and the failed read to find it.
  VideoTrack track = SequenceFrom(5);
  track.samples[2].clear();
  track.failingRead = 1;
  EXPECT_EQ(ProbeVideo(track).config, kSequenceHeader);
  // Without memory no further sample can be loaded. The two that were passed in hold no sequence
  // header, so the configuration stays empty.
  track.hostHasMemory = false;
  EXPECT_EQ(ProbeVideo(track).config, Bytes{});
}

// Of the 16 pairs only (1, 2) and (2, 1) qualify. Two fields of the same parity, a frame beside a
// field and the reserved value 0 do not.
TEST(MpegVideoProbe, OneFieldPerSampleMeansOppositeFields) {
  for (uint32_t first = 0; first < 4; ++first) {
    for (uint32_t second = 0; second < 4; ++second) {
      const Bytes opening = Cat(kSequenceHeader, kSequenceExtension, MpegPicture(first));
      EXPECT_EQ(ProbeVideo({.codec = "mpg2"_4cc, .samples = {opening, MpegPicture(second)}})
                    .fieldPerSample,
                (first == 1 && second == 2) || (first == 2 && second == 1))
          << first << ", " << second;
    }
  }
}

// MPEG-4 Visual

// 720 x 576 at 25 ticks a second. `aspect` is aspect_ratio_info and what follows it.
Bytes Layer(bool interlaced, const Bits& aspect = Bits().U(4, 1)) {
  // The 25 ticks a second also fix the length of the time increment in each plane: values 0 to 24
  // take 5 bits, which Plane writes out. Change one together with the other.
  Bits layer = Bits().Flag(false).U(8, 17).Flag(false).Add(aspect).Raw("0 00 1").U(16, 25);
  layer.Raw("1 0 1").U(13, 720).Raw("1").U(13, 576).Raw("1").Flag(interlaced);
  return layer.Raw("1 0 0 0 1 1 0 0").Unit(0x20);
}

Bytes Plane(bool topFieldFirst) {
  return Cat(Bits().Raw("00 0 1 00000 1 1 000").Flag(topFieldFirst).Raw("0").Unit(0xB6),
             kCodedData);
}

TEST(Mpeg4Probe, TakesTheHeadersBeforeTheFirstPlane) {
  const Bytes fromEntry = Hex("000001B0 F5");
  const auto probe = [&](const Bytes& headers) {
    return ProbeVideo({.codec = "mp4 "_4cc,
                       .samples = {Cat(kCodedData, headers, Plane(true))},
                       .config = fromEntry});
  };
  // All three variants become the configuration as a whole, from the first start code up to the
  // plane. Only the one that starts with the layer itself also yields a size.
  for (const Bytes& before : {Bytes{}, Hex("00000100"), Hex("000001B0 01 000001B5 09")}) {
    const Bytes headers = Cat(before, Layer(false));
    const ProbeResult found = probe(headers);
    EXPECT_EQ(found.config, headers);
    EXPECT_EQ(found.rawConfig, headers);
    EXPECT_EQ(found.Size(), before.empty() ? Pair(720, 576) : Pair(0, 0));
  }
  // A plane with no headers before it leaves the entry's configuration in place.
  EXPECT_EQ(probe({}).config, fromEntry);
}

TEST(Mpeg4Probe, FillsInAnOpenAspect) {
  const auto aspectOf = [](const Bits& coded, Pair size = {}, Pair before = {}) {
    const Bytes sample = Cat(Layer(false, coded), Plane(true));
    return ProbeVideo({.codec = "mp4 "_4cc, .samples = {sample}, .size = size, .aspect = before})
        .Aspect();
  };
  EXPECT_EQ(aspectOf(Bits().U(4, 2)), Pair(4, 3));
  // Code 2 stands for 12:11 pixels. The entry's 110 x 60 is used here, not the layer's size: 110 x
  // 12 to 60 x 11 is 1320:660, or 2:1.
  EXPECT_EQ(aspectOf(Bits().U(4, 2), {110, 60}), Pair(2, 1));
  // Code 15 carries its own ratio: 720 x 64 to 576 x 45 is 46080:25920, or 16:9.
  EXPECT_EQ(aspectOf(Bits().U(4, 15).U(8, 64).U(8, 45)), Pair(16, 9));
  EXPECT_EQ(aspectOf(Bits().U(4, 2), {}, {5, 4}), Pair(5, 4));
  // An aspect of 5:0 is as good as none, and code 0 has no ratio to offer, so both numbers end up
  // 0.
  EXPECT_EQ(aspectOf(Bits().U(4, 0), {}, {5, 0}), Pair(0, 0));
}

TEST(Mpeg4Probe, OneFieldPerSampleMeansAnAlternatingFieldOrder) {
  // With vop_coded at 0 the plane ends before any field order, so it can't be one half of an
  // alternating pair.
  const Bytes notCoded = Cat(Bits().Raw("01 0 1 00001 1 0").Unit(0xB6), kCodedData);
  const struct {
    bool interlaced;
    Bytes first, second;
    bool expected;
  } cases[] = {
      {true, Plane(true), Plane(false), true},   {true, Plane(false), Plane(true), true},
      {true, Plane(true), Plane(true), false},   {true, Plane(false), Plane(false), false},
      {false, Plane(true), Plane(false), false}, {true, Plane(true), kCodedData, false},
      {true, Plane(true), notCoded, false},      {true, notCoded, Plane(true), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const Bytes layer = Layer(c.interlaced);
    // The layer comes once from the sample entry and once from the first sample; the interlaced
    // flag must count from either place.
    EXPECT_EQ(ProbeVideo({.codec = "mp4 "_4cc, .samples = {c.first, c.second}, .config = layer})
                  .fieldPerSample,
              c.expected);
    EXPECT_EQ(ProbeVideo({.codec = "mp4 "_4cc, .samples = {Cat(layer, c.first), c.second}})
                  .fieldPerSample,
              c.expected);
  }
}

// DV

TEST(DvProbe, MarksInterlacedFramesAndNeverHalvesThem) {
  const Clip clip = LoadClip("dv.mov");
  const Bytes frame = clip.BytesOf(clip.streams[0].packets[0]);
  Bytes progressive = frame;
  std::ranges::copy(Hex("64 80 25 00 F0"), progressive.begin() + 468);  // a camera's rate pack
  // The first frame decides, but only if it is complete, a second sample exists and the codec is
  // "dvc ". The smallest DV frame has 120,000 bytes, so the third row is a single byte short.
  const struct {
    FourCC codec;
    std::vector<Bytes> samples;
    bool interlaced;
  } cases[] = {
      {"dvc "_4cc, {frame, frame}, true},
      {"dvc "_4cc, {progressive, frame}, false},
      {"dvc "_4cc, {Slice(frame, 0, 119'999), frame}, false},
      {"dvc "_4cc, {frame}, false},
      {"dvcp"_4cc, {frame, frame}, false},
  };
  for (const auto& c : cases) {
    const ProbeResult found = ProbeVideo({.codec = c.codec, .samples = c.samples});
    EXPECT_EQ(found.interlaced, c.interlaced) << &c - cases;
    EXPECT_EQ(found.fieldPerSample, 0) << &c - cases;
  }
}

// Field pictures and interlaced layers are used so that probing runs on into the field comparison,
// the part that reads furthest.
TEST(VideoProbes, StayInsideASampleThatIsCutShort) {
  ProbeEveryCut({.codec = "h263"_4cc, .samples = {Cat(QcifPicture(), kCodedData)}});
  ProbeEveryCut(
      {.codec = "mpg2"_4cc, .samples = {Cat(kSequenceHeader, kSequenceExtension, MpegPicture(1))}});
  ProbeEveryCut({.codec = "mp4 "_4cc, .samples = {Cat(Layer(true), Plane(true))}});
  ProbeEveryCut({.codec = "dvc "_4cc, .samples = {Hex("1F 07 00 BF F8")}});
}

}  // namespace
}  // namespace test
