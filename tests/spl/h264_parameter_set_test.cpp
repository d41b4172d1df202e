/*
 * Builds H.264 sequence and picture parameter sets bit by bit and compares the parsed fields, the
 * derived crop area and the verdict on bad or shortened input. SpsBits and PpsUnit put a
 * replaceable piece in the middle of known fields; if the parser reads a bit too many or too few
 * there, the fields behind it come out wrong. Where a test parses into the same object twice, it
 * checks what remains of the first parse.
 */
#include <gmock/gmock.h>

#include "spl/h264/h264_aspect_ratio.h"
#include "spl/h264/h264_pps.h"
#include "spl/h264/h264_sps.h"
#include "tests/spl/parsing.h"

namespace test {
namespace {

using Nal = SPL_H264::H264HdrNU;
using Sps = SPL_H264::H264HdrSeqParSet;
using Pps = SPL_H264::H264HdrPictParSet;
using testing::Each;
using testing::ElementsAre;

// A sequence parameter set of 11 x 9 macroblocks, in pieces that a test can replace.
struct SpsBits {
  // Profile 66 has no chroma fields, so chroma must stay empty with it. A test that fills chroma
  // must also choose a profile that carries it, such as 100, or the bits are read as other fields.
  uint8_t profile = 66;
  uint8_t constraints = 0;
  uint32_t id = 0;
  Bits chroma{};
  uint32_t log2MaxFrameNumMinus4 = 0;
  // Type 2 has no fields of its own; types 0 and 1 need theirs appended here.
  Bits order = Bits().UE(2);
  Bits frame = Bits().UE(10).UE(8).Raw("1 1 0");  // in frames, not cropped
  Bits vui = Bits().Flag(false);
  Bits extension{};

  Bytes Unit() const {
    // The order of the pieces is that of the syntax and must not change. The 30 is level_idc.
    Bits bits = Bits().U(8, profile).U(8, constraints).U(8, 30).UE(id).Add(chroma);
    bits.UE(log2MaxFrameNumMinus4).Add(order).UE(1).Flag(false).Add(frame);
    // The unit starts with a four-byte start code, so the NAL header 0x67 is at index 4.
    return bits.Add(vui).Add(extension).AnnexB(0x67);
  }
};

Bits Chroma(uint32_t format, uint32_t lumaDepthMinus8, uint32_t chromaDepthMinus8) {
  // The two zero bits mean no transform bypass and no scaling lists. Format 3 needs one more flag
  // after the format, so tests write that form out themselves.
  return Bits().UE(format).UE(lumaDepthMinus8).UE(chromaDepthMinus8).Raw("0 0");
}

TEST(H264NalUnit, AcceptsTheHandledTypesBehindEitherStartCode) {
  for (uint8_t type = 0; type < 32; ++type) {
    // That leaves types 1 to 15, 19 and 20.
    const bool handled = type != 0 && type <= 20 && type != 16 && type != 17 && type != 18;
    EXPECT_EQ(Verdict<Nal>({0, 0, 1, type}), handled ? kValid : kInvalid) << int{type};
  }
  // 0x48 is 0 10 01000 in binary: nal_ref_idc 2 and type 8.
  Nal nal = Parsed<Nal>(Hex("00 00 00 01 48"));
  EXPECT_EQ(Values(nal.startCodeLength, nal.nal_ref_idc, nal.nal_unit_type), Values(4, 2, 8));
  EXPECT_EQ(Parsed<Nal>(Hex("00 00 01 48")).startCodeLength, 3);

  // Each parse replaces the outcome of the one before.
  EXPECT_EQ(ParseInto(nal, Hex("00 00 01")), kNeedsMoreData);
  // 0xE7 is 0x67 with the forbidden top bit set. Three zeros alone are invalid, but with a 1
  // behind them they are a start code that lacks its header.
  for (const char* unit : {"00 00 01 E7", "00 00 02 67", "00 00 00", "00 00", ""}) {
    EXPECT_EQ(ParseInto(nal, Hex(unit)), kInvalid) << unit;
  }
  EXPECT_EQ(ParseInto(nal, Hex("00 00 00 01")), kNeedsMoreData);
}

// Written by x264 for 100x70 at 10 bits, 4:2:2, with nal-hrd=cbr; the values are those that
// ffmpeg's trace_headers prints.
TEST(H264Sps, ReadsAnEncodersSet) {
  const Bytes unit =
      Hex("00000001 "
          "677a000ab6cd9472f9e2fff000500076a020c0a800001f480005dc030300186a0030d7361803c4896580");
  const Sps s = Parsed<Sps>(unit);
  EXPECT_EQ(
      Values(s.profile_idc, s.level_idc, s.chroma_format_idc, s.bit_depth_luma_minus8,
             s.bit_depth_chroma_minus8, s.log2_max_pic_order_cnt_lsb_minus4, s.max_num_ref_frames),
      Values(122, 10, 2, 2, 2, 2, 4));
  // Seven by five macroblocks are 112 x 80. In 4:2:2 a horizontal crop unit is two samples and a
  // vertical one is one, so 112 - 2 * 6 = 100 and 80 - 10 = 70.
  EXPECT_EQ(Values(s.pic_width_in_mbs_minus1, s.pic_height_in_map_units_minus1,
                   s.frame_mbs_only_flag, s.frame_crop_left_offset, s.frame_crop_right_offset,
                   s.frame_crop_top_offset, s.frame_crop_bottom_offset),
            Values(6, 4, 1, 0, 6, 0, 10));
  EXPECT_EQ(GetSampleAspectRatio(s), (SPL_H264::SampleAspectRatio{5, 7}));
  EXPECT_EQ(Values(s.video_format, s.colour_primaries, s.transfer_characteristics,
                   s.matrix_coefficients, s.num_units_in_tick, s.time_scale),
            Values(5, 1, 6, 5, 1001, 48000));
  const auto& hrd = s.nalHrd;
  // The bit rate is (3124 + 1) * 64 = 200000 bits a second.
  EXPECT_EQ(Values(hrd.bit_rate_scale, hrd.cpb_size_scale, hrd.bit_rate_value_minus1[0],
                   hrd.cbr_flag[0], hrd.initial_cpb_removal_delay_length_minus1,
                   hrd.cpb_removal_delay_length_minus1, hrd.dpb_output_delay_length_minus1),
            Values(0, 3, 3124, 1, 19, 12, 6));
  EXPECT_EQ(
      Values(s.log2_max_mv_length_vertical, s.max_num_reorder_frames, s.max_dec_frame_buffering),
      Values(8, 2, 4));
}

TEST(H264Sps, ReadsTheRestOfTheVuiAndNeedsAllOfIt) {
  // The 14 is an index into the table of aspect ratios and stands for 4:3, unlike the encoder's
  // set above, which spells out 5:7.
  Bits vui = Bits().Raw("1 1").U(8, 14).Raw("1 1  0  1").UE(3).UE(4);
  vui.Flag(true).U(32, 0x12345678).U(32, 0xFEDCBA98).Flag(true);
  // No NAL HRD but a VCL HRD with two schedules: the UE(1) is their count less one. The checks
  // look at the second, index 1, with 20 and 21.
  vui.Raw("0 1").UE(1).U(4, 2).U(4, 3).UE(10).UE(11).Flag(false).UE(20).UE(21).Flag(true);
  vui.U(5, 1).U(5, 2).U(5, 3).U(5, 24).Raw("1 0  1 0").UE(1).UE(2).UE(3).UE(4).UE(5).UE(5000);
  // The top six bits are the constraint flags from set0 down to set5; the low two are reserved and
  // must be zero.
  const Bytes unit = SpsBits{.constraints = 0b1010'0100, .vui = vui}.Unit();
  Sps s = Parsed<Sps>(unit);
  EXPECT_EQ(Values(s.constraint_set0_flag, s.constraint_set1_flag, s.constraint_set2_flag,
                   s.constraint_set3_flag, s.constraint_set4_flag, s.constraint_set5_flag),
            Values(1, 0, 1, 0, 0, 1));
  EXPECT_EQ(GetSampleAspectRatio(s), (SPL_H264::SampleAspectRatio{4, 3}));
  // Profile 66 does not transmit chroma_format_idc, so the 1 is inferred. The time_scale has its
  // top bit set and must not turn negative.
  EXPECT_EQ(Values(s.chroma_format_idc, s.overscan_appropriate_flag,
                   s.chroma_sample_loc_type_top_field, s.chroma_sample_loc_type_bottom_field,
                   s.num_units_in_tick, s.time_scale, s.fixed_frame_rate_flag),
            Values(1, 1, 3, 4, 0x12345678, 0xFEDCBA98, 1));
  EXPECT_EQ(Values(s.vclHrd.bit_rate_value_minus1[1], s.vclHrd.cpb_size_value_minus1[1],
                   s.vclHrd.time_offset_length, s.low_delay_hrd_flag, s.max_bytes_per_pic_denom,
                   s.max_bits_per_mb_denom, s.max_dec_frame_buffering),
            Values(20, 21, 24, 1, 1, 2, 5000));
  ExpectCutsNeedMoreData<Sps>(Slice(unit, 0, unit.size() - 1), 4);

  // This set has no VUI, so fields that the first parse filled must return to zero.
  ASSERT_EQ(ParseInto(s, SpsBits{}.Unit()), kValid);
  EXPECT_EQ(Values(s.aspect_ratio_idc, s.timing_info_present_flag), Values(0, 0)) << "left over";
}

TEST(H264Sps, StoresScalingListsColumnByColumn) {
  Bits lists = Bits().Flag(true);  // 9 to 24 in scan order
  // Each code is the difference from the entry before, and the first counts from 8.
  for (int i = 0; i < 16; ++i) lists.SE(1);
  lists.Flag(true).SE(-8);           // the default list
  // Values wrap at 256: 8 - 10 becomes 254, and 254 + 2 becomes 0, which after the first entry
  // means to repeat the last one. A 0 at the first entry, as in 8 - 8 above, selects the default
  // list instead.
  lists.Flag(true).SE(-10).SE(2);    // 254, then the same to the end
  // Four lists are absent: the last three of 4x4 and the first of 8x8. The one that follows is
  // therefore ScalingList8x8[1].
  lists.Raw("0 0 0  0").Flag(true);  // 9 to 72
  for (int i = 0; i < 64; ++i) lists.SE(1);

  const Sps s = Parsed<Sps>(
      SpsBits{.profile = 100, .chroma = Bits().UE(1).UE(0).UE(0).Raw("0 1").Add(lists)}.Unit());
  // The second code of the scan, 10, belongs one column to the right and is stored at index 4; the
  // third, 11, belongs one row down and is stored at index 1.
  EXPECT_THAT(s.ScalingList4x4[0],
              ElementsAre(9, 11, 12, 18, 10, 13, 17, 19, 14, 16, 20, 23, 15, 21, 22, 24));
  EXPECT_THAT(s.ScalingList4x4[1], Each(8));
  EXPECT_THAT(s.ScalingList4x4[2], Each(254));
  EXPECT_THAT(s.UseDefaultScalingMatrix4x4Flag, ElementsAre(0, 1, 0, 0, 0, 0));
  const auto& large = s.ScalingList8x8[1];
  // In an 8x8 list a step to the right is 8 entries: index 56 is the top right corner and 7 the
  // bottom left.
  EXPECT_EQ(Values(large[0], large[8], large[1], large[3], large[56], large[7], large[63]),
            Values(9, 10, 11, 18, 37, 44, 72));
  // The width comes after the lists, so a correct one proves that they were read to their exact
  // end.
  EXPECT_EQ(s.pic_width_in_mbs_minus1, 10u);

  // The first eight lists are already there. These bits add four more: three absent and a default
  // one, which is index 5 of the 8x8 lists.
  lists.Raw("0 0 0 1").SE(-8);  // 4:4:4 has twelve lists
  const Bits chroma = Bits().UE(3).Flag(true).UE(0).UE(0).Raw("0 1").Add(lists);
  const Sps full = Parsed<Sps>(SpsBits{.profile = 244, .chroma = chroma}.Unit());
  EXPECT_EQ(Values(full.separate_colour_plane_flag, full.UseDefaultScalingMatrix8x8Flag[5],
                   full.pic_width_in_mbs_minus1),
            Values(1, 1, 10));
}

TEST(H264Sps, CropsInTheUnitsOfItsChromaFormat) {
  using Area = SPL_H264::VisibleArea;
  const auto edges = [](const Area& a) { return Values(a.left, a.top, a.right, a.bottom); };
  const Bits mono = Chroma(0, 0, 0);
  const Bits yuv422 = Chroma(2, 0, 0);
  const auto yuv444 = [](bool separatePlanes) {
    return Bits().UE(3).Flag(separatePlanes).UE(0).UE(0).Raw("0 0");
  };
  // 176 x 144 in frames or 176 x 288 in fields, cropped by left, right, top and bottom offsets.
  const auto frame = [](bool fields, std::array<uint32_t, 4> crop) {
    // Without frame_mbs_only_flag the nine units of height are pairs of macroblock rows, so the
    // picture is 288 lines instead of 144, and one more flag follows.
    Bits bits = Bits().UE(10).UE(8).Flag(!fields);
    if (fields) bits.Flag(false);
    bits.Raw("1 1");
    for (const uint32_t offset : crop) bits.UE(offset);
    return bits;
  };
  // The crop is given as left, right, top, bottom but the area as left, top, right, bottom. In
  // 4:2:0 the offsets 1, 2, 3, 4 count in twos: left 2, top 6, right 176 - 4 = 172, bottom 144 - 8
  // = 136. Fields double the vertical unit, which gives top 12 and bottom 288 - 16 = 272.
  const struct {
    const char* form;
    uint8_t profile;
    Bits chroma;
    bool fields;
    std::array<uint32_t, 4> crop;
    Area area;
  } cases[] = {
      {"4:2:0", 66, {}, false, {1, 2, 3, 4}, {2, 6, 172, 136}},
      {"4:2:0 fields", 66, {}, true, {1, 2, 3, 4}, {2, 12, 172, 272}},
      {"monochrome", 100, mono, false, {1, 2, 3, 4}, {1, 3, 174, 140}},
      {"monochrome fields", 100, mono, true, {1, 2, 3, 4}, {1, 6, 174, 280}},
      {"4:2:2", 122, yuv422, false, {1, 2, 3, 4}, {2, 3, 172, 140}},
      {"4:2:2 fields", 122, yuv422, true, {1, 2, 3, 4}, {2, 6, 172, 280}},
      {"4:4:4", 244, yuv444(false), false, {1, 2, 3, 4}, {1, 3, 174, 140}},
      {"4:4:4 fields", 244, yuv444(false), true, {1, 2, 3, 4}, {1, 6, 174, 280}},
      {"colour planes", 244, yuv444(true), false, {1, 2, 3, 4}, {1, 3, 174, 140}},
      {"colour planes in fields", 244, yuv444(true), true, {1, 2, 3, 4}, {1, 6, 174, 280}},
      // What is left of the frame must not be empty.
      {"4:4:4 to one sample", 244, yuv444(false), false, {0, 175, 143, 0}, {0, 143, 1, 144}},
      {"4:2:0 to nothing", 66, {}, false, {44, 44, 0, 0}, {0, 0, 176, 144}},
      {"4:2:0 fields to nothing", 66, {}, true, {0, 0, 0, 72}, {0, 0, 176, 288}},
      {"monochrome past the frame", 100, mono, false, {0, 0, 145, 0}, {0, 0, 176, 144}},
      {"a left edge beyond 32 bits", 66, {}, false, {0x80000001, 0, 0, 0}, {0, 0, 176, 144}},
      {"a sum beyond 32 bits", 244, yuv444(false), false, {0xFFFFFFF0, 32, 0, 0}, {0, 0, 176, 144}},
  };
  for (const auto& c : cases) {
    const Sps s = Parsed<Sps>(
        SpsBits{.profile = c.profile, .chroma = c.chroma, .frame = frame(c.fields, c.crop)}.Unit());
    // A crop that leaves nothing is dropped and the whole frame returned. The arithmetic must not
    // wrap at 32 bits: 0x80000001 * 2 would become 2, and 0xFFFFFFF0 + 32 would become 16, both of
    // which look like harmless crops.
    EXPECT_EQ(edges(s.GetVisibleArea()), edges(c.area)) << c.form;
  }
  EXPECT_EQ(edges(Parsed<Sps>(SpsBits{}.Unit()).GetVisibleArea()), Values(0, 0, 176, 144));
}

TEST(H264Sps, KeepsWhatFitsOfOversizedValues) {
  // The cycle has 200 offsets but the set stores 128. The others must still be read, or the width
  // behind them would be wrong.
  Bits order = Bits().UE(1).Flag(true).SE(-3).SE(4).UE(200);
  for (int i = 0; i < 200; ++i) order.SE(-i);
  const Sps s = Parsed<Sps>(SpsBits{.log2MaxFrameNumMinus4 = 40, .order = order}.Unit());
  // The 40 is held at 28, which makes frame_num 28 + 4 = 32 bits wide.
  EXPECT_EQ(Values(s.log2_max_frame_num_minus4, s.offset_for_non_ref_pic,
                   s.offset_for_top_to_bottom_field, s.offset_for_ref_frame[127],
                   s.pic_width_in_mbs_minus1),
            Values(28, -3, 4, -127, 10));

  const auto cycleOf = [](uint32_t count) {
    // The count is not followed by any offsets. INT32_MAX therefore runs out of data, while
    // 0x80000000 reads none and carries on with the fields behind it.
    return Verdict<Sps>(SpsBits{.order = Bits().UE(1).Raw("0 1 1").UE(count)}.Unit());
  };
  EXPECT_EQ(cycleOf(INT32_MAX), kNeedsMoreData);
  EXPECT_EQ(cycleOf(0x80000000), kValid);
}

TEST(H264Sps, ReadsTheViewCountOfAMultiviewProfile) {
  // The extension begins with a bit that must be one; the "multiview" case below clears it and is
  // refused.
  const SpsBits bits{
      .profile = 128, .chroma = Chroma(1, 4, 4), .extension = Bits().Flag(true).UE(2)};
  EXPECT_EQ(Parsed<Sps>(bits.Unit()).num_views_minus1, 2u);
}

TEST(H264Sps, RejectsValuesOutOfRange) {
  // Most of these lie just past a limit: id 32 where 31 is accepted below, or UE(32) for 33
  // schedules. Order type 256 would pass for 0 if it were cut to a byte.
  const std::pair<const char*, SpsBits> cases[] = {
      {"reserved bits", {.constraints = 1}},
      {"id", {.id = 32}},
      {"chroma format", {.profile = 100, .chroma = Chroma(4, 0, 0)}},
      {"luma depth", {.profile = 110, .chroma = Chroma(1, 5, 0)}},
      {"chroma depth", {.profile = 110, .chroma = Chroma(1, 0, 5)}},
      {"order type", {.order = Bits().UE(3)}},
      {"order type beyond 8 bits", {.order = Bits().UE(256).UE(0)}},  // not type 0
      {"schedules", {.vui = Bits().Raw("1 00000 1").UE(32)}},
      {"multiview", {.profile = 118, .chroma = Chroma(1, 0, 0), .extension = Bits().Flag(false)}},
  };
  for (const auto& [name, bits] : cases) EXPECT_EQ(Verdict<Sps>(bits.Unit()), kInvalid) << name;

  Bytes unit = SpsBits{.id = 31}.Unit();
  Sps sps = Parsed<Sps>(unit);
  // 0x28 has type 8, a picture parameter set. The refusal leaves the NAL fields of the good parse,
  // 3 and 7, in place.
  unit[4] = 0x28;
  EXPECT_EQ(ParseInto(sps, unit), kInvalid);
  EXPECT_EQ(Values(sps.nal_ref_idc, sps.nal_unit_type), Values(3, 7));
  unit[4] = 0xE7;
  EXPECT_EQ(ParseInto(sps, unit), kInvalid);
}

Bytes PpsUnit(const Bits& sliceGroups) {
  // The fields after the slice groups have distinct values, so a map that is read to the wrong
  // length shows in them.
  Bits bits = Bits().UE(200).UE(3).Raw("1 0").Add(sliceGroups).UE(4).UE(5).Flag(true).U(2, 2);
  return bits.SE(-6).SE(7).SE(-8).Raw("1 0 1").AnnexB(0x68);
}

TEST(H264Pps, ReadsPastEveryKindOfSliceGroupMap) {
  // The first code is the number of groups less one, the second the map type. Type 0 has a run for
  // each group and type 2 a rectangle for each but the last. Type 6 lists an id for each unit,
  // just wide enough for the number of groups: two bits for four groups, three bits for five.
  const Bits maps[] = {
      Bits().UE(0),
      Bits().UE(2).UE(0).UE(5).UE(6).UE(7),
      Bits().UE(2).UE(1),
      Bits().UE(2).UE(2).UE(1).UE(2).UE(3).UE(4),
      Bits().UE(1).UE(3).Flag(true).UE(9),
      Bits().UE(1).UE(5).Flag(false).UE(9),
      Bits().UE(3).UE(6).UE(2).Raw("00 11 10"),
      Bits().UE(4).UE(6).UE(1).Raw("100 000"),
      Bits().UE(1).UE(256),  // a reserved type, with no fields: not those of type 0
  };
  for (const Bits& map : maps) {
    SCOPED_TRACE(&map - maps);
    const Bytes unit = PpsUnit(map);
    const Pps p = Parsed<Pps>(unit);
    EXPECT_EQ(Values(p.pic_parameter_set_id, p.seq_parameter_set_id, p.entropy_coding_mode_flag,
                     p.num_ref_idx_l0_default_active_minus1, p.num_ref_idx_l1_default_active_minus1,
                     p.weighted_pred_flag, p.weighted_bipred_idc, p.pic_init_qp_minus26,
                     p.pic_init_qs_minus26, p.chroma_qp_index_offset, p.constrained_intra_pred_flag,
                     p.redundant_pic_cnt_present_flag),
              Values(200, 3, 1, 4, 5, 1, 2, -6, 7, -8, 0, 1));
    ExpectCutsNeedMoreData<Pps>(Slice(unit, 0, unit.size() - 1), 4);
  }
}

TEST(H264Pps, StopsAtTheEndOfTheDataWhateverItsCountsSay) {
  EXPECT_EQ(Verdict<Pps>(PpsUnit(Bits().UE(INT32_MAX).UE(0))), kNeedsMoreData);
  EXPECT_EQ(Verdict<Pps>(PpsUnit(Bits().UE(INT32_MAX).UE(2))), kNeedsMoreData);
  // The count is stored less one, so adding one to UINT32_MAX would wrap to 0 in 32 bits and skip
  // the list.
  EXPECT_EQ(Verdict<Pps>(PpsUnit(Bits().UE(1).UE(6).UE(UINT32_MAX))), kNeedsMoreData);
  EXPECT_EQ(Verdict<Pps>(SpsBits{}.Unit()), kInvalid);
}

}  // namespace
}  // namespace test
