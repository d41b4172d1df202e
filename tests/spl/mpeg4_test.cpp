/*
 * Composes MPEG-4 layers and planes field by field and checks what the parsers read, what they
 * refuse and where they ask for more. Small builders supply the runs of fields that many headers
 * share, and each test appends the bits its case is about. A plane can't be read without its
 * layer, so the plane tests first parse a layer, change its fields to switch optional parts on,
 * and pass it along as context. The stream tests follow the same path with encoded data: first the
 * layer, then the planes read with it.
 */
#include <gmock/gmock.h>

#include "spl/mpeg4/mpeg4_layer.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/mpeg4/mpeg4_plane.h"
#include "spl/mpeg4/mpeg4_sequence.h"
#include "tests/spl/parsing.h"
#include "tests/support/clips.h"

namespace test {
namespace {

using Sequence = SPL_MPEG4::MPEG4HdrVisObjSeqStart;
using Layer = SPL_MPEG4::MPEG4HdrVidObjLayer;
using Plane = SPL_MPEG4::MPEG4HdrVidObjPlane;
using SPL_MPEG4::MPEG4Parser;

// Fields of one width, each followed by a marker bit.
Bits Marked(uint32_t width, std::initializer_list<uint32_t> values) {
  Bits bits;
  for (const uint32_t value : values) bits.U(width, value).Flag(true);
  return bits;
}

// This is 18 bits long: a marker, 16 bits of resolution and another marker.
Bits Timing(uint32_t resolution) { return Bits().Flag(true).Add(Marked(16, {resolution})); }
Bits CifSize() { return Bits().Flag(true).Add(Marked(13, {352, 288})); }

// A version 1 layer, progressive and with no tool in use.
Bits SimpleLayer(uint32_t resolution = 30000, uint32_t incrementBits = 15) {
  // The marker bits land at bits 17, 34, 51, 65 and 79 after the start code when the increment has
  // 15 bits. ChecksItsStartCodeAndMarkerBits relies on these positions, so a field added here
  // shifts them.
  Bits bits = Bits().Flag(false).U(8, 1).Raw("0 0001 0 00").Add(Timing(resolution));
  return bits.Flag(true).U(incrementBits, 1).Add(CifSize()).Raw("0 1 0 0 0 1 1 0 0");
}

// The start of a version 2 layer, as far as fixed_vop_rate.
Bits Version2Start(const char* shape) {
  // The shape is passed as text because its length varies: "11 0010" carries a shape extension
  // behind the two shape bits. The "1 0010" before it states version 2 in the layer itself.
  return Bits().Flag(false).U(8, 4).Raw("1 0010 001 0001 0").Raw(shape).Add(Timing(25)).Flag(false);
}

// A layer that is valid, and needs its last byte.
Layer ReadLayer(const Bits& bits) {
  // Each shorter cut must ask for more data, so a field the parser forgets to read at the end
  // shows up here, provided the last field reaches into the last byte.
  ExpectCutsNeedMoreData<Layer>(bits.Unit(0x20), 0);
  return Parsed<Layer>(bits.Unit(0x20));
}

TEST(Mpeg4Sequence, ReadsTheProfile) {
  EXPECT_EQ(Parsed<Sequence>(Hex("00 00 01 B0 F5")).profile_and_level_indication, 0xF5);
  EXPECT_EQ(Verdict<Sequence>(Hex("00 00 01 B0")), kNeedsMoreData);
  EXPECT_EQ(Verdict<Sequence>(Hex("00 00 01 B1 F5")), kInvalid);
}

TEST(Mpeg4Layer, SizesTheTimeIncrementByItsResolution) {
  // The increment runs from 0 to resolution - 1, so 16 needs 4 bits and 17 needs 5. Resolution 1
  // still takes one bit, and 0 is read with 32. A wrong width would shift the picture size that
  // follows, which is why the size is compared too.
  const std::pair<uint32_t, uint32_t> cases[] = {{1, 1},  {2, 1},      {3, 2},      {16, 4},
                                                 {17, 5}, {30000, 15}, {65535, 16}, {0, 32}};
  for (const auto& [resolution, width] : cases) {
    const Layer l = ReadLayer(SimpleLayer(resolution, width));
    EXPECT_EQ(
        Values(l.vop_time_increment_resolution, l.vopTimeIncrementBits, l.fixed_vop_time_increment,
               l.video_object_layer_width, l.video_object_layer_height),
        Values(resolution, width, 1, 352, 288));
  }
}

TEST(Mpeg4Layer, ChecksItsStartCodeAndMarkerBits) {
  // The codes 0x20 to 0x2F belong to layers; these two lines test the upper edge.
  EXPECT_EQ(Verdict<Layer>(SimpleLayer().Unit(0x2F)), kValid);
  EXPECT_EQ(Verdict<Layer>(SimpleLayer().Unit(0x30)), kInvalid);
  for (const size_t marker : {17u, 34u, 51u, 65u, 79u}) {
    Bytes unit = SimpleLayer().Unit(0x20);
    // Flips a single marker. For marker 17 that is byte 4 + 2 = 6, mask 0x80 >> 1 = 0x40; the 4
    // skips the start code.
    unit[4 + marker / 8] ^= static_cast<uint8_t>(0x80 >> marker % 8);
    EXPECT_EQ(Verdict<Layer>(unit), kInvalid) << marker;
  }
}

TEST(Mpeg4Layer, ReadsBufferSpriteAndMatricesOfVersion1) {
  // With no version stated, the layer counts as version 1. The aspect code 1111 is the extended
  // form, so the pixel ratio 10:11 follows explicitly.
  Bits bits = Bits().Flag(true).U(8, 1).Raw("0 1111").U(8, 10).U(8, 11).Raw("1 01 1 1");
  bits.Add(Marked(15, {1, 2, 3})).U(3, 4).Add(Marked(11, {5})).Add(Marked(15, {6}));
  bits.Raw("00").Add(Timing(25)).Flag(false).Add(CifSize()).Raw("1 1");
  // Version 1 has a single bit for the sprite, where version 2 has two.
  bits.Flag(true).Add(Marked(13, {7, 8, 9, 10})).U(6, 3).Raw("10 0 1");  // a static sprite
  bits.Flag(true).U(4, 6).U(4, 12).Raw("1 1");
  for (int i = 0; i < 64; ++i) bits.U(8, 16);
  // A 0 ends a matrix, so the parser must go on right after the third value and not wait for 64.
  // The intra matrix above has all 64 values and no closing 0.
  bits.Flag(true).U(8, 16).U(8, 17).U(8, 0);  // a matrix that ends early
  bits.Raw("1 0 1 1  1 0").U(4, 9).Flag(true).U(5, 1).U(5, 2).U(5, 3).U(5, 4).Flag(true);

  Layer l = ReadLayer(bits);
  EXPECT_EQ(Values(l.par_width, l.par_height, l.first_half_bit_rate, l.latter_half_bit_rate,
                   l.first_half_vbv_buffer_size, l.latter_half_vbv_buffer_size,
                   l.first_half_vbv_occupancy, l.latter_half_vbv_occupancy),
            Values(10, 11, 1, 2, 3, 4, 5, 6));
  EXPECT_EQ(Values(l.interlaced, l.sprite_width, l.sprite_top_coordinate,
                   l.no_of_sprite_warping_points, l.low_latency_sprite_enable, l.bits_per_pixel),
            Values(1, 7, 10, 3, 1, 12));
  EXPECT_EQ(Values(l.reversible_vlc, l.ref_layer_id, l.hor_sampling_factor_n,
                   l.vert_sampling_factor_m, l.enhancement_type),
            Values(1, 9, 1, 4, 1));

  // Parses into the object already filled, to show that nothing survives from the former layer. A
  // layer with only a binary shape codes no size, so 320x240 are the defaults and not the 352x288
  // read before, and interlaced is cleared.
  ASSERT_EQ(ParseInto(l, Version2Start("10").Raw("0 1").Unit(0x20)), kValid);
  EXPECT_EQ(Values(l.video_object_layer_width, l.video_object_layer_height, l.interlaced),
            Values(320, 240, 0));
}

TEST(Mpeg4Layer, ReadsEachShapeOfVersion2) {
  const Bits shapeFactors = Bits().U(5, 5).U(5, 6).U(5, 7).U(5, 8);
  // With the binary-only shape, the scalability fields come early, and resync_marker_disable
  // closes the layer.
  Layer l = ReadLayer(Version2Start("10").Flag(true).U(4, 9).Add(shapeFactors).Flag(true));
  EXPECT_EQ(Values(l.ref_layer_id, l.shape_vert_sampling_factor_m, l.resync_marker_disable),
            Values(9, 8, 1));

  Bits binary = Version2Start("01").Raw("0 1 10").U(6, 2).Raw("11 0  1 0 0 1");  // global motion
  // Each group of estimation flags opens with a disable bit, so a 0 means that its flags follow.
  // The last group, "0 01", is there because the estimation method is 1; it gives sadct 0 and
  // quarterpel 1.
  binary.Raw("0 01  0 100001  0 1001 1  0 0110  0 010001 1  0 01");  // complexity estimation
  // The 22 bits are the sampling direction, four factors of 5 bits and enhancement_type. The value
  // 1 therefore sets only the last of them.
  binary.Raw("1 0  1 10 1  1  1 0").U(4, 9).U(22, 1).Raw("1 0").Add(shapeFactors);
  l = ReadLayer(binary);
  EXPECT_EQ(Values(l.sprite_enable, l.sprite_warping_accuracy, l.sadct_disable, l.quarter_sample,
                   l.upsampling, l.not_coded_blocks, l.vlc_symbols, l.npm, l.sadct, l.quarterpel),
            Values(2, 3, 1, 1, 1, 1, 1, 1, 0, 1));
  EXPECT_EQ(Values(l.requested_upstream_message_type, l.reduced_resolution_vop_enable,
                   l.use_ref_shape, l.shape_hor_sampling_factor_n, l.shape_vert_sampling_factor_m),
            Values(2, 1, 1, 5, 8));

  // Shape extension 2 has two auxiliary components, so four more matrices may follow.
  Bits gray = Version2Start("11 0010").Raw("0 1 00 0 0  1 0 1  1 0 0  0 0 0 1").U(16, 0x1000);
  // Of the four matrix flags "0 0 0 1" only the last is set, and 0x1000 is its matrix: one value
  // of 16 and the 0 that ends it.
  l = ReadLayer(gray.Raw("0 1 0 0 0 0  1 1").U(4, 9).U(22, 1));
  EXPECT_EQ(Values(l.linear_composition, l.ref_layer_id, l.enhancement_type), Values(1, 9, 1));
}

TEST(Mpeg4Layer, TakesAMissingVersionFromItsCaller) {
  Bits bits = Bits().Flag(false).U(8, 4).Raw("0 0001 0 10").Add(Timing(25));
  // The bit after fixed_vop_rate has two readings. In version 2 it is the scalability flag, so the
  // 9 behind it is ref_layer_id; in version 1 this shape has no scalability, and ref_layer_id
  // stays 0.
  const Bytes unit = bits.Raw("0 1").U(4, 9).U(21, 0).Unit(0x20);
  const uint8_t version = 2;
  EXPECT_EQ(Parsed<Layer>(unit, &version).ref_layer_id, 9);
  EXPECT_EQ(Parsed<Layer>(unit).ref_layer_id, 0);
}

TEST(Mpeg4Layer, ReadsTheFineGranularityForm) {
  // The part common to the three layer types. A resolution of 30 gives increments of 0 to 29,
  // hence the 5 bits for the 2; the tests append the tail, whose layout depends on the type.
  const auto start = [](uint32_t type, uint32_t resolution) {
    Bits bits = Bits().Flag(false).U(8, 18).U(2, type).U(3, 5).Raw("0010 1 01 0");
    return bits.Add(Timing(resolution)).Flag(true).U(5, 2).Add(CifSize()).Flag(true);
  };
  const Layer both = ReadLayer(start(3, 30).U(4, 9).Raw("1 1 110 0 10  1 0  0 1"));
  EXPECT_EQ(Values(both.fgsLayerPriority, both.fixed_vop_time_increment,
                   both.video_object_layer_height, both.interlaced, both.fgsRefLayerId,
                   both.fgstWeightingEnable, both.quarter_sample, both.fgsTrailingFlag),
            Values(5, 2, 288, 1, 9, 1, 0, 1));
  // Type 1 has no reference layer id and goes straight on to its flags, while types 2 and 3 start
  // their tail with those 4 bits.
  EXPECT_TRUE(ReadLayer(start(1, 30).Raw("0  1 0")).quarter_sample);
  EXPECT_TRUE(ReadLayer(start(2, 30).U(4, 0).Raw("1 1 0 0 0  1 0")).quarter_sample);
  EXPECT_EQ(Verdict<Layer>(start(0, 0).U(64, UINT64_MAX).Unit(0x20)), kInvalid);
}

class Mpeg4Plane : public testing::Test {
 protected:
  // The order matters: the enumerators are written as the two type bits, so kB must be 2.
  enum Type { kI, kP, kB, kS };
  // "1110" counts three whole seconds by its ones, and the 0 ends the count. The increment takes
  // 15 bits because the fixture's layer has a resolution of 30000; a layer with another width
  // would misread it.
  static Bits Start(Type type) { return Bits().U(2, type).Raw("1110 1").Add(Marked(15, {1001})); }

  Plane ReadCoded(Type type, const Bits& rest) const {
    // The flag is vop_coded. The layer is passed as it stands at the time of the call, so a test
    // must change its fields first.
    const Bytes unit = Start(type).Flag(true).Add(rest).Unit(0xB6);
    ExpectCutsNeedMoreData<Plane>(unit, 0, layer);
    return Parsed<Plane>(unit, layer);
  }

  // Each test gets a fresh fixture, so changes to the layer don't reach the next one.
  Layer layer = Parsed<Layer>(SimpleLayer().Unit(0x20));
};

TEST_F(Mpeg4Plane, ReadsWhatItsTypeAndItsLayerCallFor) {
  Plane p = Parsed<Plane>(Start(kB).Flag(false).Unit(0xB6), layer);
  EXPECT_EQ(Values(p.vop_coding_type, p.moduloTimeBase, p.vop_time_increment, p.vop_coded),
            Values(2, 3, 1001, 0));
  // The layer has no global motion, so an S plane carries no rounding type and 0xFF marks it as
  // absent. Nor is the layer interlaced, so the trailing ones must not be taken for
  // top_field_first.
  p = ReadCoded(kS, Bits().Raw("101 11"));
  EXPECT_EQ(Values(p.vop_rounding_type, p.intra_dc_vlc_thr, p.top_field_first), Values(0xFF, 5, 0));

  layer.interlaced = layer.newpred_enable = layer.reduced_resolution_vop_enable = true;
  p = ReadCoded(kP, Bits().U(15, 20000).Flag(true).Add(Marked(15, {19999})).Raw("0 1 110 1 0"));
  EXPECT_EQ(Values(p.vop_id, p.vop_id_for_prediction, p.vop_rounding_type, p.vop_reduced_resolution,
                   p.intra_dc_vlc_thr, p.top_field_first, p.alternate_vertical_scan_flag),
            Values(20000, 19999, 0, 1, 6, 1, 0));
  // Global motion gives S planes a rounding type, but they still have no vop_reduced_resolution
  // bit. If the parser read one, "1 011 0 1" would give a threshold of 110, or 6, where 3 is
  // expected.
  layer.sprite_enable = SPL_MPEG4::kSpriteGmc;
  p = ReadCoded(kS, Bits().U(15, 1).Raw("0 1  1 011 0 1"));  // the marker bit, but no prediction
  EXPECT_EQ(Values(p.vop_rounding_type, p.intra_dc_vlc_thr), Values(1, 3));
}

TEST_F(Mpeg4Plane, ReadsTheShapeOfALayerThatIsNoRectangle) {
  layer.scalability = layer.enhancement_type = true;
  layer.video_object_layer_shape = SPL_MPEG4::kShapeBinaryOnly;
  // A binary-only plane has its size and reference point but no rounding type, and no
  // intra_dc_vlc_thr, which stays 0xFF. Nor does it have background_composition, although the
  // layer is an enhancement.
  Plane p = ReadCoded(kP, Marked(13, {1, 2, 3, 4}).Raw("0 1").U(8, 200));
  EXPECT_EQ(Values(p.vop_width, p.vop_height, p.vopHorizontalMcSpatialRef,
                   p.vopVerticalMcSpatialRef, p.vop_constant_alpha_value, p.intra_dc_vlc_thr),
            Values(1, 2, 3, 4, 200, 0xFF));

  layer.video_object_layer_shape = SPL_MPEG4::kShapeBinary;
  layer.sprite_enable = SPL_MPEG4::kSpriteStatic;
  p = ReadCoded(kI, Bits().Raw("1 0 0 101"));
  EXPECT_EQ(Values(p.background_composition, p.intra_dc_vlc_thr), Values(1, 5));
}

TEST_F(Mpeg4Plane, NeedsItsLayerForAllButItsCodingType) {
  // The first test of the fixture reads the same unit as valid, so here only the absent or empty
  // layer can be the cause of the rejection.
  const Bytes unit = Start(kB).Flag(false).Unit(0xB6);
  EXPECT_EQ(Verdict<Plane>(unit), kInvalid);
  EXPECT_EQ(Verdict<Plane>(unit, Layer()), kInvalid);
  Plane plane;
  // Five bytes are the start code and the one byte whose top two bits hold the type.
  EXPECT_TRUE(plane.ParseCodingType(unit.data(), 5));
  EXPECT_EQ(plane.vop_coding_type, 2);

  // The first unit clears the marker before the time increment, the second the one after it.
  EXPECT_EQ(Verdict<Plane>(Bits().Raw("00 0 0").U(20, 0xFFFFF).Unit(0xB6), layer), kInvalid);
  EXPECT_EQ(Verdict<Plane>(Bits().Raw("00 0 1").U(20, 0).Unit(0xB6), layer), kInvalid);
  // The count of seconds is all ones and never meets its closing 0, so the parser runs out of
  // bytes; that is a lack of data, not an error.
  EXPECT_EQ(Verdict<Plane>(Hex("00 00 01 B6 FF FF"), layer), kNeedsMoreData);
}

// Written by ffmpeg for 100x72, top field first, with quarter samples and data partitioning;
// expected values are those of ffprobe and of `ffmpeg -debug pict`.
TEST(Mpeg4Stream, ReadsAnEncodersInterlacedLayer) {
  const Bytes stream =
      Hex("000001b0f1 000001b5a913 00000100 0000012008d4f8283d0ba9850324091c4d07 000001b3001007"
          "000001b610001886c0b8");
  // The stream also has units of other kinds. HeadersIn offers each to the layer parser and keeps
  // the valid ones, so the first entry is the layer with start code 0x20.
  const Layer l = HeadersIn<MPEG4Parser, Layer>(stream).at(0);
  EXPECT_EQ(Values(l.video_object_type_indication, l.video_object_layer_width,
                   l.video_object_layer_height, l.par_width, l.par_height,
                   l.vop_time_increment_resolution),
            Values(17, 100, 72, 5, 7, 30000));
  EXPECT_EQ(Values(l.interlaced, l.quarter_sample, l.data_partitioned, l.resync_marker_disable),
            Values(1, 1, 1, 0));
  const Plane p = HeadersIn<MPEG4Parser, Plane>(stream, l).at(0);
  EXPECT_EQ(Values(p.vop_coding_type, p.top_field_first, p.alternate_vertical_scan_flag),
            Values(0, 1, 0));
}

TEST(Mpeg4Stream, ReadsEveryPlaneOfAClip) {
  const Clip clip = LoadClip("mpeg4_mp3.mp4");
  const ClipStream& video = clip.streams[0];
  EXPECT_EQ(Parsed<Sequence>(video.extradata).profile_and_level_indication, 0xF1);
  const Layer layer = HeadersIn<MPEG4Parser, Layer>(video.extradata).at(0);
  const auto planes = HeadersIn<MPEG4Parser, Plane>(clip.BytesOf(video), layer);
  std::string types;
  for (size_t i = 0; i < planes.size(); ++i) {
    // The type has two bits, so it can't index past the four letters.
    types += "IPBS"[planes[i].vop_coding_type];
    // Planes and packets are paired by index, in the order stored, and one increment equals 512
    // ticks of the track. More planes than packets would make at() throw.
    EXPECT_EQ(planes[i].vop_time_increment, (video.packets.at(i).pts - video.packets[0].pts) / 512);
  }
  EXPECT_EQ(types, "IPBBIBBPBBIBBPB");
}

}  // namespace
}  // namespace test
