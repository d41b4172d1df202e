/*
 * Builds MPEG-2 headers bit by bit, parses them and compares the fields, then does the same with
 * headers found in real clips. The builders hand out complete units, so a test can cut a unit
 * short or change one code and see whether the verdict becomes invalid or a request for more data.
 * The stream test runs the scanner first and keeps the units that parse as the wanted header,
 * which also checks that each header type turns down start codes and extensions of other kinds.
 */
#include <gmock/gmock.h>

#include "spl/mpeg2/ves_parser.h"
#include "spl/mpeg2/ves_picture.h"
#include "spl/mpeg2/ves_sequence.h"
#include "tests/spl/parsing.h"
#include "tests/support/clips.h"

namespace test {
namespace {

using Sequence = SPL_VES::VESSeqHdr;
using Extension = SPL_VES::VESPictureCodingExt;
using SPL_VES::VESParser;

// As far as constrained_parameters_flag.
Bits SequenceStart(uint32_t aspect, uint32_t rate, bool marker = true) {
  // The bit rate is coded in steps of 400 bit/s, so 62500 stands for the 25'000'000 expected
  // below.
  Bits bits = Bits().U(12, 1920).U(12, 1080).U(4, aspect).U(4, rate).U(18, 62500);
  return bits.Flag(marker).U(10, 488).Flag(false);
}
Bytes SequenceUnit(uint32_t aspect, uint32_t rate, bool marker = true) {
  // The two zero bits say that neither matrix follows. They also bring the 62 bits so far to 64,
  // which is eight whole bytes after the start code.
  return SequenceStart(aspect, rate, marker).Raw("0 0").Unit(0xB3);
}

TEST(Mpeg2Sequence, DerivesTheFormatFromItsCodes) {
  const Sequence s = Parsed<Sequence>(SequenceUnit(14, 4));
  EXPECT_EQ(Values(s.width, s.height, s.bitRate, s.vbv_buffer_size_value),
            Values(1920, 1080, 25'000'000, 488));
  EXPECT_DOUBLE_EQ(s.frameRate, 30000 / 1001.0);
  EXPECT_DOUBLE_EQ(s.pelAspectRatio, 1.2015);

  // Durations are in units of 100 ns, rounded to the nearest: code 1 is 24000/1001 pictures a
  // second, giving 417083.3 and so 417083, while code 2 is 24 a second, giving 416666.7 and so
  // 416667. Codes 0 and 9 name no rate here and fall back to the 400000 of code 3.
  const int64_t durations[] = {400000, 417083, 416667, 400000, 333667,
                               333333, 200000, 166833, 166667, 400000};
  for (uint32_t code = 0; code < std::size(durations); ++code) {
    EXPECT_EQ(Parsed<Sequence>(SequenceUnit(1, code)).frameDuration, durations[code]) << code;
  }
  const std::vector<int64_t> aspects[] = {{1, 1}, {4, 3}, {16, 9}, {2, 1}, {1, 1}};
  // Code 5 is past the known ratios, yet it is accepted and reads as 1:1; only 0 and 15 are
  // rejected, in the next test.
  for (uint32_t code = 1; code <= std::size(aspects); ++code) {
    const Sequence coded = Parsed<Sequence>(SequenceUnit(code, 3));
    EXPECT_EQ(Values(coded.GetDisplayAspectX(), coded.GetDisplayAspectY()), aspects[code - 1]);
  }
}

TEST(Mpeg2Sequence, RejectsWhatIsWrongAndWaitsForWhatIsShort) {
  EXPECT_EQ(Verdict<Sequence>(SequenceUnit(0, 3)), kInvalid);
  EXPECT_EQ(Verdict<Sequence>(SequenceUnit(15, 3)), kInvalid);
  EXPECT_EQ(Verdict<Sequence>(SequenceUnit(3, 3, false)), kInvalid);
  EXPECT_EQ(Verdict<Sequence>(SequenceStart(3, 3).Raw("0 0").Unit(0xB5)), kInvalid);
  ExpectCutsNeedMoreData<Sequence>(SequenceUnit(3, 3), 0);
}

TEST(Mpeg2Sequence, NeedsTheWholeIntraMatrix) {
  // The layout is 62 bits, a flag, 512 bits of matrix and the second flag: 576 bits, or 72 bytes,
  // plus 4 of start code. The 76 byte unit is valid although no second matrix follows its flag.
  // Without the last byte the intra matrix is incomplete, and that counts as invalid, not as a
  // need for more data.
  const Bytes unit = SequenceStart(3, 3).Flag(true).U(64 * 8, 0).Flag(true).Unit(0xB3);
  EXPECT_TRUE(Parsed<Sequence>(unit).load_non_intra_quantiser_matrix);
  EXPECT_EQ(Verdict<Sequence>(Slice(unit, 0, 75)), kInvalid);
}

TEST(Mpeg2PictureExtension, ReadsTheCompositeFieldsOnlyWhenAnnounced) {
  // The leading 8 identifies the extension as a picture coding extension, and 0x1234 packs the
  // four f_codes, one hex digit each. The copies made from this constant let both variants below
  // start from the same 33 bits.
  const Bits start = Bits().U(4, 8).U(16, 0x1234).U(2, 1).U(2, 2).Raw("0 1 0 1 1 0 1 0 1");
  const Bytes plain = Bits(start).Flag(false).Unit(0xB5);
  const Extension e = Parsed<Extension>(plain);
  EXPECT_EQ(Values(e.f_code_0_0, e.f_code_0_1, e.f_code_1_0, e.f_code_1_1, e.intra_dc_precision,
                   e.picture_structure),
            Values(1, 2, 3, 4, 1, 2));
  EXPECT_EQ(Values(e.top_field_first, e.frame_pred_frame_dct, e.concealment_motion_vectors,
                   e.q_scale_type, e.intra_vlc_format, e.alternate_scan, e.repeat_first_field,
                   e.chroma_420_type, e.progressive_frame),
            Values(0, 1, 0, 1, 1, 0, 1, 0, 1));
  ExpectCutsNeedMoreData<Extension>(plain, 0);

  // The first 1 announces the composite fields; then come v_axis 1, field_sequence 101, which is
  // 5, and subcarrier 0. The cuts below show that the parser insists on these fields once they are
  // announced.
  const Bytes composite = Bits(start).Raw("1 1 101 0").U(7, 99).U(8, 201).Unit(0xB5);
  const Extension c = Parsed<Extension>(composite);
  EXPECT_EQ(Values(c.v_axis, c.field_sequence, c.subcarrier, c.burst_amplitude, c.subcarrier_phase),
            Values(1, 5, 0, 99, 201));
  ExpectCutsNeedMoreData<Extension>(composite, 0);
}

// Expected values are those of ffprobe and of ffmpeg's trace_headers.
TEST(Mpeg2Stream, ReadsAnEncodersHeaders) {
  const Sequence mpeg1 = Parsed<Sequence>(LoadClip("mpeg1.mp4").streams[0].extradata);
  EXPECT_EQ(Values(mpeg1.width, mpeg1.height, mpeg1.frameDuration), Values(64, 48, 400000));
  EXPECT_EQ(mpeg1.pelAspectRatio, 1);

  const Clip clip = LoadClip("xdcam_hdv.mov");
  const Bytes stream = clip.BytesOf(clip.streams[0]);
  const Sequence s = HeadersIn<VESParser, Sequence>(stream).at(0);
  // 262143 is 2^18 - 1, the largest value the 18 bits of the field can hold.
  EXPECT_EQ(Values(s.width, s.height, s.GetDisplayAspectX(), s.frame_rate_code, s.bit_rate_value,
                   s.vbv_buffer_size_value),
            Values(64, 64, 16, 3, 262143, 3));

  // The sequence extensions have the same start code, and must not be taken.
  const auto extensions = HeadersIn<VESParser, Extension>(stream);
  // One extension per packet is the proof that sequence extensions were dropped: had they been
  // taken, there would be more headers than packets, and index 1 might not be a picture's.
  ASSERT_EQ(extensions.size(), clip.streams[0].packets.size());
  const Extension& e = extensions[1];
  EXPECT_EQ(Values(e.f_code_0_1, e.f_code_1_0, e.picture_structure, e.top_field_first,
                   e.frame_pred_frame_dct, e.progressive_frame),
            Values(1, 15, 3, 1, 0, 0));
}

}  // namespace
}  // namespace test
