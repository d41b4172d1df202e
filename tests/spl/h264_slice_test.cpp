/*
 * Checks how slice headers are read under a given pair of parameter sets, and how H264StateSlices
 * turns a run of headers into pictures, frames and display order. H264Slice holds minimal sets
 * whose fields the tests change directly, so one option at a time alters the syntax.
 * H264PictureState adds a state that remembers earlier slices, which makes the order of its calls
 * part of each test. The stream tests run the same code over whole clips and compare the order
 * counts with the packet times.
 */
#include "spl/h264/h264_slice.h"

#include <gmock/gmock.h>

#include "spl/big_endian.h"
#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_picture_state.h"
#include "tests/spl/parsing.h"
#include "tests/support/clips.h"

namespace test {
namespace {

using Sps = SPL_H264::H264HdrSeqParSet;
using Pps = SPL_H264::H264HdrPictParSet;
using Header = SPL_H264::H264HdrSlice;
using SPL_H264::H264Parser;
using SPL_H264::H264StateSlices;
using SPL_H264::SliceFields;

// Valid sets with no option on, 4 bits of frame_num and order type 2. Tests change their fields.
class H264Slice : public testing::Test {
 protected:
  // The start of a slice header, as far as frame_num.
  static Bits Start(uint32_t type) { return Bits().UE(7).UE(type).UE(0).U(4, 9); }

  // Every slice here has a slice_qp_delta of -21, which shows that the reader kept its place.
  Header Read(uint8_t nalHeader, Bits before, const Bits& after = {}) const {
    // Appends to its own copy of the bits, so the caller's are unchanged. The slice_qp_delta comes
    // after the optional fields, and any of them read wrongly would spoil it.
    const Header slice = Parsed<Header>(before.SE(-21).Add(after).AnnexB(nalHeader), sps, pps);
    EXPECT_EQ(slice.slice_qp_delta, -21);
    return slice;
  }
  SPL::Outcome Judge(const Bytes& unit) const { return Verdict<Header>(unit, sps, pps); }

  // One macroblock with order type 2, so headers have no order fields. The slices start at
  // macroblock 7 all the same: the reader does not check that against the picture size.
  Sps sps = Parsed<Sps>(Bits().U(24, 0x42001E).Raw("1 1 011 1 0 1 1 1 1 0 0").AnnexB(0x67));
  Pps pps = Parsed<Pps>(Bits().Raw("1 1 0 0 1 1 1 0 00 1 1 1 0 0 0").AnnexB(0x68));
};

TEST_F(H264Slice, ReadsTheElementsOfEachSliceType) {
  pps.entropy_coding_mode_flag = true;
  pps.num_ref_idx_l0_default_active_minus1 = 5;
  pps.num_ref_idx_l1_default_active_minus1 = 6;
  // Types 5 to 9 mean the same as 0 to 4 and have the same syntax.
  for (const uint32_t all : {0u, 5u}) {
    const Header p = Read(0x01, Start(all).Flag(true).UE(3).Flag(false).UE(2));
    // A P slice overrides only the list 0 count, so list 1 keeps the default of 6. Without a
    // multiview extension view_id is 0xFFFF.
    EXPECT_EQ(Values(p.first_mb_in_slice, p.frame_num, p.num_ref_idx_l0_active_minus1,
                     p.num_ref_idx_l1_active_minus1, p.cabac_init_idc, p.view_id, p.IsIdr()),
              Values(7, 9, 3, 6, 2, 0xFFFF, 0));
    const Header b = Read(0x01, Start(all + 1).Raw("1 1").UE(3).UE(4).Raw("0 0").UE(1));
    EXPECT_EQ(Values(b.direct_spatial_mv_pred_flag, b.num_ref_idx_l1_active_minus1), Values(1, 4));
    const Header i = Read(0x65, Start(all + 2).UE(77).Raw("0 1"));
    EXPECT_EQ(Values(i.IsIdr(), i.idr_pic_id, i.long_term_reference_flag), Values(1, 77, 1));
    // The SP and SI fields follow slice_qp_delta, which is why they are passed as the second part.
    const Header sp = Read(0x01, Start(all + 3).Raw("0 0").UE(0), Bits().Flag(true).SE(-5));
    EXPECT_EQ(Values(sp.sp_for_switch_flag, sp.slice_qs_delta), Values(1, -5));
    EXPECT_EQ(Read(0x01, Start(all + 4), Bits().SE(6)).slice_qs_delta, 6);
  }
}

TEST_F(H264Slice, ReadsWhatTheParameterSetsSwitchOn) {
  sps.frame_mbs_only_flag = false;
  pps.bottom_field_pic_order_in_frame_present_flag = true;
  sps.pic_order_cnt_type = 0;
  sps.log2_max_pic_order_cnt_lsb_minus4 = 2;
  // The low bits are 2 + 4 = 6 wide. A frame also has the bottom delta; the field below does not.
  Header s = Read(0x01, Start(2).Flag(false).U(6, 33).SE(-2));
  EXPECT_EQ(Values(s.pic_order_cnt_lsb, s.delta_pic_order_cnt_bottom), Values(33, -2));
  s = Read(0x01, Start(2).Raw("1 1").U(6, 33));
  EXPECT_EQ(Values(s.field_pic_flag, s.bottom_field_flag), Values(1, 1));
  // The width would be far beyond 32 bits. It is held at 32, so the whole of 0x87654321 is read.
  sps.log2_max_pic_order_cnt_lsb_minus4 = UINT32_MAX;
  EXPECT_EQ(Read(0x01, Start(2).Raw("1 0").U(32, 0x87654321)).pic_order_cnt_lsb, 0x87654321);

  sps.pic_order_cnt_type = 1;
  EXPECT_THAT(Read(0x01, Start(2).Flag(false).SE(3).SE(-4)).delta_pic_order_cnt,
              testing::ElementsAre(3, -4));
  // A field has only the first of the two deltas; the second must be zero.
  EXPECT_THAT(Read(0x01, Start(2).Raw("1 0").SE(3)).delta_pic_order_cnt,
              testing::ElementsAre(3, 0));

  // With this flag set neither delta is sent, so redundant_pic_cnt follows directly.
  sps.delta_pic_order_always_zero_flag = true;
  pps.redundant_pic_cnt_present_flag = pps.deblocking_filter_control_present_flag = true;
  s = Read(0x01, Start(2).Flag(false).UE(8), Bits().UE(2).SE(-3).SE(4));
  EXPECT_EQ(Values(s.redundant_pic_cnt, s.slice_alpha_c0_offset_div2, s.slice_beta_offset_div2),
            Values(8, -3, 4));
  // A filter code of 1 has no offsets, so the -3 is left unread.
  s = Read(0x01, Start(2).Flag(false).UE(8), Bits().UE(1).SE(-3));
  EXPECT_EQ(s.slice_alpha_c0_offset_div2, 0);
}

TEST_F(H264Slice, ReadsPastListModificationsWeightsAndMarking) {
  pps.weighted_bipred_idc = 1;
  pps.num_ref_idx_l1_default_active_minus1 = 1;
  // The defaults apply: one entry in list 0 and two in list 1, which sets how many weights follow.
  Bits bits = Start(1).Raw("0 0");
  // Operation 3 ends each list. The fields keep the last value read, so 13 from list 1 replaces
  // the 11 of list 0.
  bits.Flag(true).UE(0).UE(11).UE(2).UE(12).UE(3).Flag(true).UE(1).UE(13).UE(3);
  bits.UE(5).UE(6).Flag(true).SE(1).SE(2).Flag(false);  // one entry in list 0
  bits.Raw("0 0  0 1").SE(3).SE(4).SE(5).SE(6);         // two in list 1
  // Operation 3 takes two values, 5 takes none and the others one; 0 ends the marking. Number 5
  // sets hasMmco5.
  bits.Flag(true).UE(1).UE(9).UE(2).UE(9).UE(3).UE(9).UE(9).UE(4).UE(9).UE(5).UE(6).UE(9).UE(0);
  const Header s = Read(0x21, bits);
  EXPECT_EQ(Values(s.abs_diff_pic_num_minus1, s.long_term_pic_num, s.luma_log2_weight_denom,
                   s.chroma_log2_weight_denom, s.hasMmco5),
            Values(13, 12, 5, 6, 1));
  // Read appended the slice_qp_delta to a copy, so bits still lacks it and is unfinished at any
  // length.
  ExpectCutsNeedMoreData<Header>(bits.AnnexB(0x21), 4, sps, pps);

  // Counts far beyond the data.
  for (const uint32_t last0 : {0u, UINT32_MAX}) {
    // The count in UE(UINT32_MAX) would wrap to 0 if one were added in 32 bits. The ones at the
    // end start the weight table but run out long before the entries do.
    const Bits huge = Start(1).Raw("0 1").UE(last0).UE(UINT32_MAX).Raw("0 0").U(32, 0xFFFFFFFF);
    EXPECT_EQ(Judge(huge.AnnexB(0x01)), kNeedsMoreData);
  }
}

// Each of these values has the low 8 bits of one that would end the header or its list early, or
// would call for fields that are not there.
TEST_F(H264Slice, JudgesCodesByTheirWholeValue) {
  EXPECT_EQ(Judge(Start(256 + 2).SE(0).AnnexB(0x01)), kInvalid);  // slice_type
  const Bits p = Start(0).Flag(false);
  // Taken as 3, the 259 would end the list and the real 3 would be read as the next field. Taken
  // whole, it is an unknown operation without a value.
  EXPECT_EQ(Read(0x01, Bits(p).Flag(true).UE(256 + 3).UE(3)).modification_of_pic_nums_idc, 3u);
  // 261 must not count as operation 5, nor 256 as the end.
  const Header marked = Read(0x21, Bits(p).Raw("0 1").UE(256 + 5).UE(256).UE(0));
  EXPECT_EQ(Values(marked.adaptive_ref_pic_marking_mode_flag, marked.hasMmco5), Values(1, 0));
}

TEST_F(H264Slice, HasNoChromaWeightsWithoutChroma) {
  pps.weighted_pred_flag = true;
  // One denominator and one pair of luma values. If the reader looked for chroma, it would take
  // bits of the slice_qp_delta.
  const Bits lumaWeights = Bits().Raw("0 0").UE(5).Flag(true).SE(1).SE(2);
  sps.chroma_format_idc = 0;
  Read(0x01, Start(0).Add(lumaWeights));

  sps.chroma_format_idc = 3;
  // With separate planes each one is coded like monochrome, so format 3 has no chroma weights
  // either.
  sps.separate_colour_plane_flag = true;
  // Start does not fit here, because the two bits of colour_plane_id come before frame_num.
  const Header s = Read(0x01, Bits().UE(0).UE(0).UE(0).U(2, 2).U(4, 9).Add(lumaWeights));
  EXPECT_EQ(Values(s.colour_plane_id, s.frame_num), Values(2, 9));
}

TEST_F(H264Slice, ReadsTheMultiviewExtension) {
  const auto extension = [](const char* flags) {
    // The extension is 24 bits long. The 63 and the final 1 fill fields that are not checked; 513
    // is the view_id.
    return Bits().Raw(flags).U(6, 63).U(10, 513).U(6, 1);
  };
  // Type 20 does not tell whether a picture is IDR; the second flag does, and 0 means that it is.
  const Header idr = Read(0x74, extension("0 0").Add(Start(2)).UE(77).Raw("1 0"));
  EXPECT_EQ(Values(idr.IsIdr(), idr.view_id, idr.idr_pic_id, idr.no_output_of_prior_pics_flag),
            Values(1, 513, 77, 1));
  // The view index of a modification 4 or 5 is 3 here, which would otherwise end the list.
  const Bits list = Bits().Raw("0 1").UE(4).UE(3).UE(5).UE(3).UE(3);
  EXPECT_FALSE(Read(0x14, extension("0 1").Add(Start(0)).Add(list)).IsIdr());
  // The first flag announces another kind of extension, which is refused.
  EXPECT_EQ(Judge(extension("1 1").Add(Start(2)).SE(0).AnnexB(0x14)), kInvalid);
}

TEST_F(H264Slice, IsInvalidWithoutItsOwnParameterSets) {
  const Bytes unit = Start(2).SE(0).AnnexB(0x01);
  // Proves the unit good with the right sets, so the refusals below are due to the one thing each
  // changes.
  ASSERT_EQ(Judge(unit), kValid);
  EXPECT_EQ(Verdict<Header>(unit), kInvalid);
  EXPECT_EQ(Verdict<Header>(unit, Sps(), pps), kInvalid);
  EXPECT_EQ(Verdict<Header>(unit, sps, Pps()), kInvalid);
  EXPECT_EQ(Judge(Start(2).SE(0).AnnexB(0x02)), kInvalid);
  EXPECT_EQ(Judge(Start(11).U(16, 0xFFFF).AnnexB(0x01)), kInvalid);
  // The low 16 bits of 0x10000 are 0, the id that the slice asks for, so this fails only if ids
  // are compared in full.
  pps.pic_parameter_set_id = 0x10000;
  EXPECT_EQ(Judge(unit), kInvalid);
  // Restored so that the next refusal rests on the sequence id alone.
  pps.pic_parameter_set_id = 0;
  pps.seq_parameter_set_id = 1;
  EXPECT_EQ(Judge(unit), kInvalid);
}

class H264PictureState : public H264Slice {
 protected:
  static constexpr uint8_t kIdr = 0x65, kReference = 0x21, kDisposable = 0x01;

  // Starts from a valid header, then replaces the NAL fields and the whole SliceFields part. A
  // field that the caller does not name is therefore zero, not what valid had.
  void Add(uint8_t nalHeader, const SliceFields& fields) {
    Header slice = valid;
    slice.nal_ref_idc = nalHeader >> 5;
    slice.nal_unit_type = nalHeader & 31;
    static_cast<SliceFields&>(slice) = fields;
    state.AddSlice(slice, sps);
  }
  const char* Begins(uint8_t nalHeader, const SliceFields& fields) {
    Add(nalHeader, fields);
    // A new frame must also be a new picture. A new picture that is not a new frame is the second
    // field of one.
    EXPECT_TRUE(state.IsNewPicture() || !state.newFrame);
    return state.newFrame ? "frame" : state.IsNewPicture() ? "field" : "nothing";
  }
  int32_t Order(uint8_t nalHeader, const SliceFields& fields) {
    Add(nalHeader, fields);
    return state.picOrderCnt;
  }

  // Can call Read here because the base class, with its sps and pps, is built first.
  const Header valid = Read(0x01, Start(2));
  H264StateSlices state;
};

TEST_F(H264PictureState, BeginsAPictureWhenTheSlicesDiffer) {
  const struct {
    uint8_t orderType, nalHeader;
    SliceFields second;
    const char* begins;
  } cases[] = {
      {0, kIdr, {.first_mb_in_slice = 5, .slice_type = 2}, "nothing"},
      {0, kDisposable, {.idr_pic_id = 1}, "nothing"},
      {0, kIdr, {.idr_pic_id = 1}, "frame"},
      {0, kIdr, {.pic_parameter_set_id = 1}, "frame"},
      {0, kIdr, {.frame_num = 1}, "frame"},
      {0, kIdr, {.field_pic_flag = true}, "field"},
      {0, kIdr, {.pic_order_cnt_lsb = 1}, "frame"},
      {0, kIdr, {.delta_pic_order_cnt_bottom = 1}, "frame"},
      {1, kIdr, {.delta_pic_order_cnt = {0, 1}}, "frame"},
      {2, kIdr, {.pic_order_cnt_lsb = 1, .delta_pic_order_cnt = {1, 1}}, "nothing"},
  };
  for (const auto& c : cases) {
    sps.pic_order_cnt_type = c.orderType;
    // Without this the slice of the previous case would decide what the next one begins.
    state.Reset();
    EXPECT_STREQ(Begins(kIdr, {}), "frame");
    EXPECT_STREQ(Begins(c.nalHeader, c.second), c.begins) << &c - cases;
  }
}

TEST_F(H264PictureState, PairsFieldsIntoFrames) {
  sps.pic_order_cnt_type = 0;
  const SliceFields top{.field_pic_flag = true};
  const SliceFields bottom{.field_pic_flag = true, .bottom_field_flag = true};
  EXPECT_STREQ(Begins(kReference, top), "frame");
  EXPECT_STREQ(Begins(kReference, {.field_pic_flag = true, .pic_order_cnt_lsb = 2}), "nothing");
  // The opposite parity with the same frame_num completes the frame, so the next top field opens a
  // new one.
  EXPECT_STREQ(Begins(kReference, bottom), "field");
  EXPECT_STREQ(Begins(kReference, top), "frame");
  EXPECT_STREQ(Begins(kIdr, bottom), "frame");
  // A different frame_num opens a frame even though a field is waiting for its partner.
  EXPECT_STREQ(Begins(kReference, {.frame_num = 1, .field_pic_flag = true}), "frame");
}

TEST_F(H264PictureState, IgnoresASliceWithoutAValidSequence) {
  Add(kIdr, {});
  Add(kIdr, {});
  // An empty set is not valid, so the slice is ignored and the state stays as it was: the next
  // slice still belongs to the picture begun above.
  state.AddSlice(valid, Sps());
  EXPECT_FALSE(state.IsNewPicture());
  EXPECT_STREQ(Begins(kIdr, {}), "nothing");
}

TEST_F(H264PictureState, CountsOrderFromItsLowBits) {
  sps.pic_order_cnt_type = 0;
  EXPECT_EQ(Order(kIdr, {.pic_order_cnt_lsb = 2}), 2);
  // The low bits have 4 bits, a range of 16. From 2 up to 14 is more than half of that, so it
  // counts as a step back: 14 - 16 = -2. As the picture is disposable, the next one is still
  // compared with 2.
  EXPECT_EQ(Order(kDisposable, {.pic_order_cnt_lsb = 14}), -2);
  EXPECT_EQ(Order(kReference, {.pic_order_cnt_lsb = 10}), 10);  // half the range up: no wrap
  EXPECT_EQ(Order(kReference, {.pic_order_cnt_lsb = 2}), 18);   // half the range down: a wrap
  // A frame takes the smaller of its two fields: top 16 + 4 = 20, bottom 20 - 1 = 19.
  EXPECT_EQ(Order(kReference, {.pic_order_cnt_lsb = 4, .delta_pic_order_cnt_bottom = -1}), 19);
  EXPECT_EQ(Order(kReference,
                  {.field_pic_flag = true, .bottom_field_flag = true, .pic_order_cnt_lsb = 7}),
            23);
  // The bottom field changed only its own count; the top keeps the 20 of the frame before.
  EXPECT_EQ(Values(state.TopFieldOrderCnt, state.BottomFieldOrderCnt), Values(20, 23));
  EXPECT_EQ(Order(kIdr, {}), 0);
}

TEST_F(H264PictureState, CountsOrderFromACycleOfOffsets) {
  sps.pic_order_cnt_type = 1;
  sps.num_ref_frames_in_pic_order_cnt_cycle = 2;
  sps.offset_for_ref_frame = {4, 6};
  sps.offset_for_non_ref_pic = -3;
  sps.offset_for_top_to_bottom_field = 1;
  EXPECT_EQ(Order(kIdr, {}), 0);
  // One cycle adds 4 + 6 = 10. Frame 3 is one full cycle and one step into the next: 10 + 4 = 14.
  EXPECT_EQ(Order(kReference, {.frame_num = 3}), 14);
  // A disposable picture counts from the frame before it, 14, plus the -3.
  EXPECT_EQ(Order(kDisposable, {.frame_num = 4}), 11);
  // Two full cycles give 20. The top is 20 + 2 = 22, the bottom 22 + 1 - 5 = 18, and the smaller
  // counts.
  EXPECT_EQ(Order(kReference, {.frame_num = 4, .delta_pic_order_cnt = {2, -5}}), 18);
  // frame_num fell from 4 to 1, so it wrapped: 16 + 1 = 17. Eight cycles and one step make 84, and
  // the bottom field adds 1.
  EXPECT_EQ(Order(kReference, {.frame_num = 1, .field_pic_flag = true, .bottom_field_flag = true}),
            85);  // the 17th frame

  sps.num_ref_frames_in_pic_order_cnt_cycle = 0;
  EXPECT_EQ(Order(kDisposable, {.frame_num = 2}), -3);
  sps.num_ref_frames_in_pic_order_cnt_cycle = 255;  // more than the set stores
  // Only the stored offsets are summed, 4 + 6 and zeros, and nothing is read past the end of the
  // array.
  EXPECT_EQ(Order(kReference, {.frame_num = 200}), 10);
}

TEST_F(H264PictureState, CountsAWrapOfTheFrameNumberOnce) {
  EXPECT_EQ(Order(kIdr, {}), 0);
  // Order type 2 counts two for each frame: 2 * 15 = 30.
  EXPECT_EQ(Order(kReference, {.frame_num = 15}), 30);
  // 15 to 0 is a wrap, so this is frame 16, and a disposable picture gets one less: 2 * 16 - 1 =
  // 31.
  EXPECT_EQ(Order(kDisposable, {}), 31);
  Add(kReference, {});
  // The same frame_num again must not add another 16: 2 * 16 = 32.
  EXPECT_EQ(state.currentPicOrderCnt, 32);
  EXPECT_EQ(Order(kIdr, {.frame_num = 1}), 0);
}

// The video of a clip by x264. Expected values are those that ffmpeg's trace_headers prints.
struct Stream {
  explicit Stream(const std::string& name) : clip(LoadClip(name)) {
    const Bytes& config = clip.streams[0].extradata;  // holds one set of each kind
    // The size of the sequence set is at byte 6 and its data at 8. Behind it come a count byte and
    // a two-byte size, hence the 3 skipped below. U32(1) supplies the start code that the parser
    // expects.
    const size_t spsSize = SPL::LoadBigEndian<uint16_t>(&config[6]);
    sps = Parsed<Sps>(Cat(U32(1), Slice(config, 8, spsSize)));
    pps = Parsed<Pps>(Cat(U32(1), Slice(config, 8 + spsSize + 3)));

    Bytes bytes = clip.BytesOf(clip.streams[0]);
    for (size_t at = 0; at < bytes.size();) {
      // The samples have four-byte lengths, just the size of a start code, so each can be replaced
      // in place. The length has to be read before it is overwritten, as it leads to the next
      // unit.
      const uint32_t length = SPL::LoadBigEndian<uint32_t>(&bytes[at]);
      SPL::StoreBigEndian(&bytes[at], uint32_t{1});
      at += 4 + length;
    }
    slices = HeadersIn<H264Parser, Header>(bytes, sps, pps);
  }

  Clip clip;
  Sps sps;
  Pps pps;
  std::vector<Header> slices;
};

TEST(H264Stream, ReadsAnEncodersSlices) {
  const Stream stream("h264_open_gop.mp4");
  // Two emulation prevention bytes lie within these fields.
  EXPECT_EQ(Values(stream.sps.num_units_in_tick, stream.sps.time_scale), Values(1, 50));
  const Pps& pps = stream.pps;
  EXPECT_EQ(Values(pps.entropy_coding_mode_flag, pps.num_ref_idx_l0_default_active_minus1,
                   pps.weighted_bipred_idc, pps.pic_init_qp_minus26, pps.chroma_qp_index_offset),
            Values(1, 2, 2, 8, -2));

  // The fifth has list modifications and weights, the sixth marking operations.
  const std::vector<int64_t> expected[] = {
      {7, 0, 0, 4},  {5, 1, 6, 5}, {6, 2, 2, 9},   {6, 3, 4, 11},
      {5, 3, 12, 5}, {6, 4, 8, 9}, {6, 5, 10, 11}, {7, 5, 18, 2},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    // at() throws if the clip yields too few slices, where an index would read past the end.
    const Header& s = stream.slices.at(i);
    EXPECT_EQ(Values(s.slice_type, s.frame_num, s.pic_order_cnt_lsb, s.slice_qp_delta),
              expected[i]);
  }
}

TEST(H264Stream, FindsOnePictureInEachSampleAndItsPlaceInDisplayOrder) {
  // Several slices to a picture; interlaced frames; a frame number that wraps.
  for (const char* name : {"h264_large_samples.mp4", "h264_interlaced.mp4", "h264_open_gop.mp4"}) {
    SCOPED_TRACE(name);
    const Stream stream(name);
    const auto& packets = stream.clip.streams[0].packets;
    H264StateSlices state;
    size_t pictures = 0;
    int64_t idrTime = 0;
    for (const Header& slice : stream.slices) {
      state.AddSlice(slice, stream.sps);
      // Further slices of the same picture have no packet of their own.
      if (!state.IsNewPicture()) continue;
      // Pictures and packets come in the same decoding order, so the n-th new picture belongs to
      // the n-th packet.
      const int64_t time = packets.at(pictures++).pts;
      if (slice.IsIdr()) idrTime = time;
      // The count restarts at each IDR picture and rises by two for each frame duration, for
      // example 6 for a picture shown three frames after it.
      EXPECT_EQ(state.picOrderCnt, 2 * (time - idrTime) / packets[0].duration);
    }
    // Too many pictures would already have thrown above; this catches too few.
    EXPECT_EQ(pictures, packets.size());
  }
}

}  // namespace
}  // namespace test
