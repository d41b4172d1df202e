/*
 * Builds avcC boxes from hand-made bits, hex or a real clip, reads them as CH264SpecificBoxAtom
 * and checks what is derived from the parameter sets: crop rectangle, sample shape, frame rate and
 * the sets repacked for a decoder. Sps turns SpsFields into an SPS unit, AvcC wraps it in a
 * record, and ReadWith passes the result through ReadAs. Settings are shared state, so a
 * ScopedSettings must be in force before the box is read.
 */
#include "mp4box/codecs/avc_configuration_atom.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/bits.h"
#include "tests/support/clips.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

using testing::FieldsAre;
using AvcBox = CH264SpecificBoxAtom;

// The defaults give 68 map units of 16 lines, a height of 1088. An empty crop or aspect leaves its
// flag at 0. mapUnits must be at least 1, since Sps codes it less one.
struct SpsFields {
  uint32_t mapUnits = 68;
  bool progressive = true;
  std::vector<uint32_t> crop{};  // left, right, top, bottom
  Bits aspect{};
  uint32_t tick = 0;
  uint32_t timeScale = 0;  // 0 leaves the timing out
};

// Main profile, level 4.0, 1920 pixels wide, with the constraint flags 0, 2 and 5.
Bytes Sps(const SpsFields& fields = {}) {
  Bits bits;
  bits.U(8, 77).Raw("1010 0100").U(8, 40).UE(0).UE(0).UE(2).UE(1).Flag(false);
  // The width is coded in macroblocks less one, so 119 stands for 120 * 16 = 1920. Interlaced
  // streams carry one more flag here, and without it all later fields would be read one bit off.
  bits.UE(119).UE(fields.mapUnits - 1).Raw(fields.progressive ? "1 1" : "0 0 1");
  bits.Flag(!fields.crop.empty());
  for (const uint32_t offset : fields.crop) bits.UE(offset);
  // The VUI is always written. The three zeros leave out overscan, video signal type and chroma
  // location, which would otherwise bring fields of their own.
  bits.Flag(true).Flag(fields.aspect.Count() != 0).Add(fields.aspect).Raw("000");
  bits.Flag(fields.timeScale != 0);
  if (fields.timeScale != 0) bits.U(32, fields.tick).U(32, fields.timeScale).Flag(true);
  return bits.Raw("0000").Nal(0x67);
}

ReadResult<AvcBox> ReadWith(const SpsFields& fields) {
  auto avcC = ReadAs<AvcBox>(AvcC({.sps = {Sps(fields)}}));
  EXPECT_EQ(avcC.status, MP4_STATUS_OK);
  return avcC;
}

TEST(AvcConfiguration, DescribesARealStream) {
  const ClipStream stream = LoadClip("h264_interlaced.mp4").streams[0];
  const auto avcC = ReadAs<AvcBox>(Box("avcC", stream.extradata));
  ASSERT_EQ(avcC.status, MP4_STATUS_OK);
  EXPECT_EQ(avcC.position, avcC->GetSize());
  EXPECT_EQ(avcC->cropRight, stream.width);
  EXPECT_EQ(avcC->cropBottom, stream.height);
  // Cross-multiplied to compare ratios without rounding: 720 x 576 pixels shown at 4:3 have
  // samples of 16:15, and 16 * 720 * 3 equals 15 * 576 * 4.
  EXPECT_EQ(avcC->sarWidth * stream.width * stream.aspectY,
            avcC->sarHeight * stream.height * stream.aspectX);
  const uint8_t* data = nullptr;
  const uint32_t size = avcC->GetRawConfig(&data);
  EXPECT_EQ(Bytes(data, data + size), stream.extradata);
}

TEST(AvcConfiguration, PutsEachSetBehindAStartCodeOrALength) {
  const std::vector<Bytes> sets = {AvcSps(), Sps(), AvcPps(), {}, Hex("68 CE")};
  for (const uint8_t lengthSize : Bytes{1, 2, 3, 4}) {
    const Bytes box = AvcC({lengthSize, {sets[0], sets[1]}, {sets[2], sets[3], sets[4]}});
    const auto avcC = ReadAs<AvcBox>(box);
    ASSERT_EQ(avcC.status, MP4_STATUS_OK);
    EXPECT_THAT(std::tie(avcC->configurationVersion, avcC->lengthSizeMinusOne,
                         avcC->numSequenceParameterSets, avcC->numPictureParameterSets),
                FieldsAre(1, lengthSize - 1, 2, 3));
    // The first SPS decides, as the second would give 1920.
    EXPECT_EQ(avcC->cropRight, 64u);
    const uint8_t* data = nullptr;
    const uint32_t size = avcC->GetDecoderConfig(&data);
    EXPECT_EQ(Bytes(data, data + size), AvcSample(sets, lengthSize));

    // These settings end with the round, so the next length size starts from the former ones. The
    // box is read anew because config is filled while reading.
    const ScopedSettings settings({.avcStartCodes = 1});
    Bytes byteStream;
    for (const Bytes& set : sets) byteStream = Cat(byteStream, U32(1), set);
    EXPECT_EQ(ReadAs<AvcBox>(box)->config, byteStream);
  }
}

TEST(AvcConfiguration, TrustsTheFirstValidSpsOverTheRecord) {
  const auto avcC = ReadAs<AvcBox>(AvcC({.sps = {Hex("67 42 03 0A FF"), Sps()}}));
  ASSERT_EQ(avcC.status, MP4_STATUS_OK);
  // The first set claims profile 0x42 = 66 but is passed over, so the values come from the second.
  // Its flags 1010 0100 make 0xA4, whose top three bits are the constraint sets 1, 0 and 1.
  EXPECT_THAT(std::tie(avcC->profile, avcC->profileCompatibility, avcC->level, avcC->constraintSet0,
                       avcC->constraintSet1, avcC->constraintSet2),
              FieldsAre(77, 0xA4, 40, 1, 0, 1));
}

TEST(AvcConfiguration, CropsInUnitsOfFramesOrFields) {
  const auto area = [](const SpsFields& fields) {
    const auto avcC = ReadWith(fields);
    return std::tuple(avcC->cropLeft, avcC->cropTop, avcC->cropRight, avcC->cropBottom);
  };
  EXPECT_THAT(area({}), FieldsAre(0, 0, 1920, 1088));
  // 4:2:0 frames crop in steps of 2 pixels and 2 lines: the right edge is 1920 - 2 * 2 = 1916, the
  // bottom 1088 - 4 * 2 = 1080.
  EXPECT_THAT(area({.crop = {1, 2, 3, 4}}), FieldsAre(2, 6, 1916, 1080));
  // Fields double both the map unit and the vertical step: 34 * 32 = 1088 lines, less 2 * 4 at the
  // bottom, leave 1080, and the top is 1 * 4.
  EXPECT_THAT(area({.mapUnits = 34, .progressive = false, .crop = {1, 3, 1, 2}}),
              FieldsAre(2, 4, 1914, 1080));
}

// Bodies written by ffmpeg with x264 for 2 x 2 and 10 x 12 pictures, which ffprobe gives as such:
// the fixed fields and the SPS, then the PPS and the fields of the High profiles.
TEST(AvcConfiguration, CropsAnEncodersStreamsOfEachChromaFormat) {
  // The crop step depends on the chroma format. A picture 2 pixels wide in a 16-pixel macroblock
  // loses 14 pixels, which is 14 steps in 4:4:4 and monochrome but 7 in 4:2:2.
  const struct {
    const char* form;
    const char* sps;
    const char* rest;
    uint32_t width, height;
  } cases[] = {
      {"4:4:4", "01f4000affe1 001867f4000a919b2bf1f1f80880000003008000000a078912cb",
       "01000668ebe3c44844fff8f800", 2, 2},
      {"4:2:2", "017a000affe1 0019677a000abcd95f888fc044000003000400000300503c489658",
       "01000668ebe3cb22c0fef8f800", 2, 2},
      {"monochrome", "0164000affe1 00186764000af3657e3e3f016c80000003008000000a078912cb",
       "01000668ebe3cb22c0fcf8f800", 2, 2},
      {"4:4:4 fields", "01f40015ffe1 001967f40015919b2b79e2f011000003000100000300141f142996",
       "01000668fba3c44844fff8f800", 10, 12},
      {"4:2:2 fields", "017a0015ffe1 0019677a0015bcd95bc9178088000003000800000300a0f8a14cb0",
       "01000668fba3cb22c0fef8f800", 10, 12},
      {"monochrome fields", "01640015ffe1 001967640015f3656f3c5e02d9000003000100000300141f142996",
       "01000668fba3cb22c0fcf8f800", 10, 12},
      {"4:2:0", "0164000affe1 00186764000aacd95f92f011000003000100000300140f122596",
       "01000668ebe3cb22c0fdf8f800", 10, 12},
  };
  for (const auto& c : cases) {
    const auto avcC = ReadAs<AvcBox>(Box("avcC", Hex(c.sps), Hex(c.rest)));
    ASSERT_EQ(avcC.status, MP4_STATUS_OK) << c.form;
    EXPECT_THAT(std::tuple(avcC->cropLeft, avcC->cropTop, avcC->cropRight, avcC->cropBottom),
                FieldsAre(0, 0, c.width, c.height))
        << c.form;
  }
}

TEST(AvcConfiguration, TakesUnknownSampleShapesForSquare) {
  const auto aspect = [](const Bits& bits) {
    const auto avcC = ReadWith({.aspect = bits});
    return std::tuple(avcC->aspectRatioIdc, avcC->sarWidth, avcC->sarHeight);
  };
  EXPECT_THAT(aspect({}), FieldsAre(0, 1, 1));
  EXPECT_THAT(aspect(Bits().U(8, 2)), FieldsAre(2, 12, 11));
  // 20 lies beyond the table of known shapes, so the shape falls back to 1:1 while the number
  // itself is kept.
  EXPECT_THAT(aspect(Bits().U(8, 20)), FieldsAre(20, 1, 1));
  EXPECT_THAT(aspect(Bits().U(8, 255).U(16, 4).U(16, 3)), FieldsAre(255, 4, 3));
}

TEST(AvcConfiguration, DerivesAFrameRate) {
  // A frame lasts two ticks, so 60000 / (2 * 1001) = 29.97 is expected as 30000. Where the timing
  // is left out or its tick is 0, the height decides: 480 lines, as 30 map units of frames or 15
  // of fields, give 30000, and 1088 lines give 25000.
  const struct {
    SpsFields sps;
    uint32_t rate;
  } cases[] = {
      {{.tick = 1001, .timeScale = 60000}, 30000},
      {{.tick = 1001, .timeScale = 120000}, 60000},
      {{.tick = 1, .timeScale = 48}, 24000},
      {{.tick = 1, .timeScale = 50}, 50},
      {{.tick = 1001, .timeScale = 48000}, 48000},
      {{.tick = 1, .timeScale = 20'000'001}, 0},  // shorter than 100 ns
      {{.tick = 200, .timeScale = 1}, 0},         // negative in 32 bits
      {{.mapUnits = 30, .tick = 0, .timeScale = 50}, 30000},
      {{}, 25000},
      {{.mapUnits = 14}, 30000},
      {{.mapUnits = 15, .progressive = false}, 30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(ReadWith(c.sps)->frameRate, c.rate);
    const ScopedSettings halved({.avcFullFrameRate = 0});
    EXPECT_EQ(ReadWith(c.sps)->frameRate, c.rate / 2);
  }
}

TEST(AvcConfiguration, SnapsFrameRates) {
  // The fraction is dropped, not rounded: 25.9 gives 25000 and 12500.7 gives 12500. The whole part
  // is taken in 32 bits, so 2^32 + 50 acts as 50.
  const struct {
    double value;
    uint32_t layoutOption7, timeScale, tick, rate;
  } cases[] = {
      {25.9, 0, 1, 1, 25000},
      {2997, 0, 1, 1, 30000},
      {0x1p32 + 50, 0, 1, 1, 50000},
      {11.99, 0, 1, 1, 24000},
      {23.976, 0, 1, 1, 24000},
      {29.97, 0, 1, 1, 30000},
      {59.94, 0, 1, 1, 60000},
      {12500.7, 0, 0, 0, 12500},
      {12500, 0, 250000, 10000, 250000},
      {12000, 1, 240000, 10000, 240000},
      {1, 1, 250000, 10000, 12500},
      {25000, 1, 250000, 0, 25000},
  };
  for (const auto& c : cases) {
    const MP4AtomSettings settings{.layoutOption7 = c.layoutOption7};
    EXPECT_EQ(SnapFrameRate(c.value, &settings, c.timeScale, c.tick), c.rate) << &c - cases;
  }
}

TEST(AvcConfiguration, RefusesARecordCutAnywhere) {
  const Bytes box = AvcC();
  // Starts at 8 because ReadAs expects a whole header. Each length is tried as a smaller declared
  // size and as missing data, and both must end in the same status.
  for (uint32_t size = 8; size < box.size(); ++size) {
    EXPECT_EQ(ReadAs<AvcBox>(WithSize(box, size)).status, MP4_STATUS_INVALID_DATA) << size;
    EXPECT_EQ(ReadAs<AvcBox>(Slice(box, 0, size)).status, MP4_STATUS_INVALID_DATA) << size;
  }
}

TEST(AvcConfiguration, NeedsAValidSps) {
  const auto avcC = ReadAs<AvcBox>(AvcC({.sps = {}}));
  EXPECT_EQ(avcC.status, MP4_STATUS_INVALID_ARGUMENT);
  // The PPS is already converted when the lack of an SPS is reported, so config is filled despite
  // the failure.
  EXPECT_EQ(avcC->config, AvcSample({AvcPps()}));
  EXPECT_EQ(ReadAs<AvcBox>(AvcC({.sps = {}, .pps = {}})).status, MP4_STATUS_INVALID_ARGUMENT);
}

TEST(AvcConfiguration, TriesNoMoreSequenceParameterSetsThanAStreamCanHave) {
  const auto findsOneBehind = [](size_t count, const Bytes& unit) {
    const Bytes units = Cat(Join(std::vector(count, Cat(U32(1), unit))), U32(1), AvcSps());
    SPL_H264::H264HdrSeqParSet sps;
    return FindSequenceParameterSet(units.data(), static_cast<uint32_t>(units.size()), sps);
  };
  EXPECT_TRUE(findsOneBehind(255, AvcPps()));
  // Only SPS units count towards the limit of 32, the number of ids that H.264 allows. Behind 31
  // bad ones the good one is the 32nd and is still tried.
  EXPECT_TRUE(findsOneBehind(31, Hex("67 42 03 0A FF")));
  EXPECT_FALSE(findsOneBehind(32, Hex("67 42 03 0A FF")));
}

TEST(AvcConfiguration, RefusesASetThatItsLengthPrefixCannotExpress) {
  const auto read = [](size_t size) {
    // A one-byte prefix ends at 255. Start codes carry no length, so 256 bytes pass once they are
    // in force.
    return ReadAs<AvcBox>(AvcC({.lengthSize = 1, .pps = {Fill(size, 0x68)}})).status;
  };
  EXPECT_EQ(read(255), MP4_STATUS_OK);
  EXPECT_EQ(read(256), MP4_STATUS_INVALID_DATA);
  const ScopedSettings settings({.avcStartCodes = 1});
  EXPECT_EQ(read(256), MP4_STATUS_OK);
}

TEST(AvcConfiguration, WritesTheStoredRecordOrElseWhatItWasBuiltWith) {
  // After a read, config holds the repacked sets and not the record, so the writer has to prefer
  // the record it stored.
  EXPECT_EQ(Written(*ReadAs<AvcBox>(AvcC())), AvcC());

  AvcBox built{CMP4BaseAtom("avcC"_4cc)};
  // With no stored record, config is written as the body. Slice drops the 8 header bytes, which
  // Write adds itself.
  built.config = Slice(AvcC(), 8);
  EXPECT_EQ(Written(built), AvcC());
}

}  // namespace
}  // namespace test
