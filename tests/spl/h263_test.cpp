/*
 * Writes H.263 picture headers bit by bit and checks the size, picture type and option flags that
 * the parser reads, in both the short and the extended form. Start and Extended build the common
 * beginning, each test appends the rest, and Read also checks that a shortened header asks for
 * more data. The last test uses headers that an encoder wrote.
 */
#include <gmock/gmock.h>

#include "spl/h263/h263_picture.h"
#include "tests/spl/parsing.h"
#include "tests/support/clips.h"

namespace test {
namespace {

using Picture = SPL_H263::H263HdrPicture;

// As far as the source format.
Bits Start(uint32_t format, const char* fixedBits = "10") {
  // The middle one of the three flags is document_camera_indicator. The 77 comes back as
  // temporal_reference.
  return Bits().U(22, 0x20).U(8, 77).Raw(fixedBits).Raw("0 1 0").U(3, format);
}

// As far as OPPTYPE, which announces no custom clock.
Bits Extended(uint32_t format, const char* fixedBits = "1000") {
  // Source format 7 switches to the extended form, and the 1 after it says that the format and
  // option fields follow. A 0 there leaves them out.
  return Start(7).U(3, 1).U(3, format).U(11, 0).Raw(fixedBits);
}

// A header that is valid, and needs its last byte.
Picture Read(const Bits& bits) {
  ExpectCutsNeedMoreData<Picture>(bits.ToBytes(), 0);
  return Parsed<Picture>(bits.ToBytes());
}

std::vector<int64_t> SizeOf(const Picture& p) { return Values(p.GetWidth(), p.GetHeight()); }

TEST(H263Picture, KnowsTheStandardSizesInBothForms) {
  const std::vector<int64_t> sizes[] = {
      {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
  for (uint32_t format = 1; format <= 5; ++format) {
    // The first of the five bits makes this an inter picture, type 2, and the fourth turns on
    // advanced prediction.
    const Picture p = Read(Start(format).Raw("1 0 0 1 0").U(5, 31).Flag(false));
    EXPECT_EQ(SizeOf(p), sizes[format - 1]);
    EXPECT_EQ(Values(p.temporal_reference, p.document_camera_indicator, p.pictureType,
                     p.advanced_prediction),
              Values(77, 1, 2, 1));
    EXPECT_EQ(SizeOf(Read(Extended(format).Raw("000 000 001 0"))), sizes[format - 1]);
  }
  // Format 7 is no error in the extended form, but it has no size.
  EXPECT_EQ(SizeOf(Read(Extended(7).Raw("000 000 001 0"))), Values(0, 0));
}

TEST(H263Picture, ReadsACustomFormatBehindTheMultipointFields) {
  // Sizes are in units of four, and the width is stored less one: (319 + 1) * 4 = 1280 and 270 * 4
  // = 1080. The "1 10" is the multipoint flag with its two-bit field.
  Picture p = Read(Extended(6).Raw("011 001 001  1 10").U(4, 7).U(9, 319).Flag(true).U(9, 270));
  EXPECT_EQ(SizeOf(p), Values(1280, 1080));
  EXPECT_EQ(Values(p.pictureType, p.rounding_type, p.par_width), Values(4, 1, 0));

  // A header that does not repeat the format has no size of its own.
  ASSERT_EQ(ParseInto(p, Start(7).Raw("000  110 000 001 0").ToBytes()), kValid);
  // p still held 1280 x 1080 from the parse before, so zeros show that each parse starts afresh.
  EXPECT_EQ(Values(p.GetWidth(), p.GetHeight(), p.pictureType), Values(0, 0, 0));
}

TEST(H263Picture, RejectsWrongFixedBitsAndFormats) {
  Bits cases[] = {
      Bits().U(22, 0x21).U(8, 0).Raw("10 000 010"),
      Start(2, "00"),
      Start(2, "11"),
      Start(0),
      Start(6),
      Extended(2, "1001").Raw("000 000 001"),
      Extended(2).Raw("000 000 011"),
      Extended(6).Raw("000 000 001 0").U(4, 1).U(9, 319).Flag(false),
  };
  for (Bits& bits : cases) {
    // The 32 zero bits make sure that there is enough data, so that a refusal comes from the wrong
    // bits and not from a short header.
    EXPECT_EQ(Verdict<Picture>(bits.U(32, 0).ToBytes()), kInvalid) << &bits - cases;
  }
  // Three bytes settle it, because the third byte of a start code must begin with the bits 100000.
  EXPECT_EQ(Verdict<Picture>(Hex("00 00 01")), kInvalid);
}

// Expected values are those of ffprobe and of `ffmpeg -debug pict`.
TEST(H263Picture, ReadsAnEncodersHeaders) {
  const Clip clip = LoadClip("h263.3gp");
  for (const ClipPacket& packet : clip.streams[0].packets) {
    const Picture p = Parsed<Picture>(clip.BytesOf(packet));
    EXPECT_EQ(Values(p.GetWidth(), p.GetHeight(), p.pictureType),
              Values(176, 144, packet.key ? 1 : 2));
  }

  // From ffmpeg's h263p encoder. Its clock runs at 1,800,000 / (1000 * 72) = 25 Hz.
  const Picture p = Parsed<Picture>(Hex("000080021cecc3001786212050748119b060"));
  EXPECT_EQ(Values(p.GetWidth(), p.GetHeight(), p.par_width, p.par_height, p.clock_conversion_code,
                   p.clock_divisor, p.pictureType),
            Values(100, 72, 5, 7, 0, 72, 1));
  EXPECT_EQ(Values(p.umv_mode, p.sac_mode, p.ap_mode, p.aic_mode, p.df_mode, p.ss_mode, p.aiv_mode,
                   p.mq_mode),
            Values(1, 0, 0, 1, 1, 0, 0, 1));
}

}  // namespace
}  // namespace test
