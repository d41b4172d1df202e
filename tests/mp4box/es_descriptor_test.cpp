/*
 * Reads and writes the esds box, whose nested descriptors carry the stream's identity, its
 * bitrates and the decoder configuration. The tests build those descriptors by hand, or take
 * configurations from real clips, and check what the atom derives from them: rate and channels for
 * AAC, and size, pixel aspect and frame rate for MPEG-4 visual. ParseAacConfig is also tested
 * directly, because it fills in missing bits where the atom is stricter. The writing tests show
 * how the handler type and the settings in force choose the layout, and which values the atom
 * replaces with its own.
 */
#include "mp4box/codecs/aac_config.h"
#include "mp4box/codecs/es_descriptor_atom.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/bits.h"
#include "tests/support/clips.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

// The fields of a DecoderConfigDescriptor: an upstream audio stream with distinct numbers.
Bytes DecoderFields(uint8_t objectType) {
  // The second byte packs three fields: 0x17 is stream type 5 shifted left by 2, the upstream bit
  // 2 and a final 1. The whole takes 13 bytes, the 0D seen as a length in other tests.
  return Cat(U8(objectType), U8(0x17), U24(0x010203), U32(9000), U32(8000));
}

Bytes VisualEsds(const Bytes& config) {
  return Esds({.objectType = 0x20, .streamType = 4, .config = config});
}

struct LayerFields {
  uint8_t aspect = 1;
  uint16_t clock = 25;
  // The width of the increment depends on the clock, for example 15 bits for 30000 and 5 bits for
  // 25, so the caller gives it as bits and not as a number. Left empty, it clears the flag for a
  // fixed rate.
  Bits fixedIncrement{};
};

// An interlaced layer of 720 x 576, whose extended pixel aspect ratio is 64:45.
Bytes Layer(const LayerFields& fields = {}) {
  Bits bits;
  bits.Raw("0 00000001 0").U(4, fields.aspect);
  // The two explicit numbers are present only with code 15; with another code they would shift all
  // the fields behind them.
  if (fields.aspect == 15) bits.U(8, 64).U(8, 45);
  bits.Raw("0 00 1").U(16, fields.clock).Raw("1");
  bits.Flag(fields.fixedIncrement.Count() != 0).Add(fields.fixedIncrement);
  return bits.Raw("1").U(13, 720).Raw("1").U(13, 576).Raw("1 1 1 000 1 1 00").Unit(0x20);
}

// The byte behind the id holds flags and the priority. In A1, 80 announces the id of another
// stream, 20 the clock reference id, and the low five bits give priority 1, so both ids follow it.
TEST(EsDescriptor, FindsTheConfigurationBehindEveryFormOfHeader) {
  const struct {
    const char* header;
    int esId, priority, dependsOn, ocr;
  } cases[] = {
      {"03 22 0007 05", 7, 5, 0, 0},
      {"03 80808022 0007 1F", 7, 31, 0, 0},
      {"03 FFFFFFFF 0007 00", 7, 0, 0, 0},  // a length ends with its fourth byte
      {"03 8100 0007 A1 0008 0009", 7, 1, 8, 9},
      {"03 14 0007 20 0009", 7, 0, 0, 9},
      {"03 22 0007 40", 7, 0, 0, 0},  // URL_Flag
      {"00 0007", 0, 0, 0, 0},
  };
  // 2 + 253 = 255 bytes, which the length 817F spells as 1 * 128 + 127. The length of 17 on the
  // enclosing descriptor is far too small for that, and the configuration is read in full all the
  // same.
  const Bytes config = Cat(Hex("12 10"), Fill(253, 0xAB));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const auto esds =
        ReadAs<CMP4ESDAtom>(FullBox("esds", 0, 0, Hex(c.header), Hex("04 8011"),
                                    DecoderFields(0x40), Hex("05 817F"), config, Hex("06 01 02")));
    ASSERT_EQ(esds.status, MP4_STATUS_OK);
    EXPECT_EQ(esds.position, esds->GetSize());
    EXPECT_THAT(std::tie(esds->esId, esds->streamPriority, esds->dependsOnEsId, esds->ocrEsId),
                testing::FieldsAre(c.esId, c.priority, c.dependsOn, c.ocr));
    EXPECT_THAT(std::tie(esds->objectTypeIndication, esds->streamType, esds->upStream,
                         esds->bufferSizeDB, esds->maxBitrate, esds->avgBitrate),
                testing::FieldsAre(0x40, 5, 1, 0x010203, 9000, 8000));
    const uint8_t* data = nullptr;
    const uint32_t size = esds->GetDecoderSpecificInfo(&data);
    EXPECT_EQ(Bytes(data, data + size), config);
  }
}

TEST(EsDescriptor, RefusesADescriptorTooShortForItsFields) {
  // The length 0x13 matches the bytes, 3 + 2 + 13 + 1 = 19, but the last of them is a tag 06 with
  // no length behind it.
  const Bytes box = FullBox("esds", 0, 0, Hex("03 13 0001 00 04 0D"), DecoderFields(0x6B), U8(6));
  EXPECT_EQ(ReadAs<CMP4ESDAtom>(box).status, MP4_STATUS_BOX_OVERRUN);
}

TEST(EsDescriptor, NeedsNoConfiguration) {
  const auto esds = ReadAs<CMP4ESDAtom>(VisualEsds({}));
  EXPECT_EQ(esds.status, MP4_STATUS_OK);
  EXPECT_EQ(esds.position, esds->GetSize());
  // Gives the pointer a known value, to show that it is left untouched when there is no
  // configuration. Callers must go by the size returned.
  const uint8_t marker = 0;
  const uint8_t* data = &marker;
  EXPECT_EQ(esds->GetDecoderSpecificInfo(&data), 0u);
  EXPECT_EQ(data, &marker);
}

TEST(EsDescriptor, DerivesRateAndChannelsOfAacOnly) {
  // Type 31 is an escape: the next 6 bits are added to 32, so 7 gives 39.
  const Bytes eld = Bits().U(5, 31).U(6, 7).U(4, 3).U(4, 2).ToBytes();
  // The bits of 12 10 split into 00010, 0100 and 0010: type 2, rate index 4 for 44100 and channel
  // configuration 2. Index 13 has no rate, and 15 calls for an explicit rate that 17 80 does not
  // contain. The lone byte 12 yields no rate here, although ParseAacConfig makes 44100 of it.
  const struct {
    uint8_t objectType;
    Bytes config;
    uint32_t rate, channels;
    std::optional<uint32_t> audioObjectType;
  } cases[] = {
      {0x40, Hex("12 10"), 44100, 2, 2},
      {0x66, Hex("08 08"), 96000, 1, 1},
      {0x67, Hex("15 B0"), 8000, 6, 2},
      {0x68, Hex("11 B8"), 48000, 7, 2},
      {0x40, Hex("16 08"), 7350, 1, 2},
      {0x40, Hex("16 90"), 0, 2, 2},
      {0x40, Hex("17 80"), 0, 0, 2},
      {0x40, eld, 48000, 2, 39},
      {0x40, Hex("12"), 0, 0, 2},
      {0x69, Hex("12 10"), 0, 0, {}},
      {0x40, {}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const auto esds = ReadAs<CMP4ESDAtom>(Esds({.objectType = c.objectType, .config = c.config}));
    EXPECT_EQ(esds.status, MP4_STATUS_OK);
    EXPECT_EQ(esds->rate, c.rate);
    // This is the code from the configuration and not a number of speakers; AacChannelCount
    // translates it.
    EXPECT_EQ(esds->channelConfiguration, c.channels);
    EXPECT_EQ(esds->audioObjectType, c.audioObjectType);
  }
}

TEST(AacConfig, AgreesWithRealStreams) {
  for (const ClipStream& stream : LoadClip("aac_surround.mp4").streams) {
    const AacConfig config = ParseAacConfig(stream.extradata);
    EXPECT_EQ(config.audioObjectType, 2u);
    EXPECT_EQ(config.sampleRate, stream.sampleRate);
    EXPECT_EQ(FindAacFrequencyIndex(stream.sampleRate), config.samplingFrequencyIndex);
    EXPECT_EQ(AacChannelCount(config.channelConfiguration), stream.channels);
  }
  // The rate must match exactly; nothing is rounded to the nearest index.
  EXPECT_EQ(FindAacFrequencyIndex(44100.5), std::nullopt);
}

// The escapes of the object type and of the rate are followed (ISO/IEC 14496-3 1.6.2.1), and a rate
// stated explicitly takes its index, if it has one. Where SBR or PS is signalled first, the object
// type is the one behind the extension's rate, and the rate and the channels stay the core's.
TEST(AacConfig, FollowsEscapesAndFindsTheCoreBehindSbrOrPs) {
  // In the first SBR case, type 5 is followed by index 6, two channels, index 3 and type 2. The
  // result is type 2 at 24000, the rate of index 6, not the 48000 of index 3. An explicit 48000
  // gets index 3, while 46000 has none and keeps 15.
  const struct {
    Bytes config;
    uint32_t audioObjectType, samplingFrequencyIndex, sampleRate, channelConfiguration;
  } cases[] = {
      {Bits().U(5, 31).U(6, 7).U(4, 3).U(4, 2).ToBytes(), 39, 3, 48000, 2},                // ELD
      {Hex("F9 48 24 21 1C C0 18 50 00 20 00 97 08 47 30 B0"), 42, 4, 44100, 1},           // USAC
      {Bits().U(5, 31).U(6, 4).U(4, 15).U(24, 48000).U(4, 2).ToBytes(), 36, 3, 48000, 2},  // ALS
      {Bits().U(5, 2).U(4, 15).U(24, 46000).U(4, 6).ToBytes(), 2, 15, 46000, 6},
      {Bits().U(5, 5).U(4, 6).U(4, 2).U(4, 3).U(5, 2).ToBytes(), 2, 6, 24000, 2},
      {Bits().U(5, 29).U(4, 6).U(4, 1).U(4, 3).U(5, 2).ToBytes(), 2, 6, 24000, 1},
      {Bits().U(5, 5).U(4, 8).U(4, 2).U(4, 15).U(24, 32000).U(5, 1).ToBytes(), 1, 8, 16000, 2},
      {Hex("11 90 56 E5 00"), 2, 3, 48000, 2},  // SBR signalled after the core, as ffmpeg writes
      {Bits().U(5, 2).U(4, 13).U(4, 2).ToBytes(), 2, 13, 0, 2},  // a reserved index has no rate
      // What the configuration lacks is taken for zeros.
      {Hex("12"), 2, 4, 44100, 0},
      {Bits().U(5, 2).U(4, 15).U(16, 0x00BB).ToBytes(), 2, 15, 0x00BB00, 0},
      {Bits().U(5, 29).U(4, 6).U(4, 1).ToBytes(), 0, 6, 24000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_THAT(ParseAacConfig(c.config),
                testing::FieldsAre(c.audioObjectType, c.samplingFrequencyIndex, c.sampleRate,
                                   c.channelConfiguration));
  }
}

TEST(EsDescriptor, DescribesARealVisualStream) {
  const ClipStream stream = LoadClip("mpeg4_mp3.mp4").streams[0];
  const auto esds = ReadAs<CMP4ESDAtom>(VisualEsds(stream.extradata));
  ASSERT_EQ(esds.status, MP4_STATUS_OK);
  // For visual streams the rate counts frames in 1000 seconds, so 25000 means 25 frames per
  // second.
  EXPECT_THAT(std::tie(esds->visualProfileLevel, esds->videoWidth, esds->videoHeight,
                       esds->interlaced, esds->rate),
              testing::FieldsAre(0xF1, stream.width, stream.height, 0, 25000));
}

TEST(EsDescriptor, DerivesAspectRatioAndFrameRateFromTheLastLayer) {
  // Without a fixed increment the rate comes from the clock alone: 14 to 30 are multiplied by
  // 1000, and 2997 and 3000 by 10. With one it is 30000 * 1000 / 1001, cut to 29970, and an
  // increment of 0 gives a rate of 0.
  const struct {
    LayerFields layer;
    int parWidth, parHeight, rate;
  } cases[] = {
      {{0, 14}, 1, 1, 14000},
      {{2, 15}, 12, 11, 15000},
      {{3, 24}, 10, 11, 24000},
      {{4, 30}, 16, 11, 30000},
      {{5, 50}, 40, 33, 50},
      {{6, 2997}, 1, 1, 29970},
      {{14, 3000}, 1, 1, 30000},
      {{15, 30000, Bits().U(15, 1001)}, 64, 45, 29970},
      {{1, 25, Bits().U(5, 0)}, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer.clock);
    // The first layer has an aspect of 12:11 and a clock of 25, which would show in the results if
    // it were not replaced by the second.
    const auto esds = ReadAs<CMP4ESDAtom>(VisualEsds(Cat(Layer({.aspect = 2}), Layer(c.layer))));
    ASSERT_EQ(esds.status, MP4_STATUS_OK);
    EXPECT_THAT(std::tie(esds->videoWidth, esds->videoHeight, esds->interlaced, esds->parWidth,
                         esds->parHeight, esds->rate),
                testing::FieldsAre(720, 576, 1, c.parWidth, c.parHeight, c.rate));
  }
}

TEST(EsDescriptor, WantsAVisualHeaderInTheFirst128Bytes) {
  const auto read = [](const Bytes& config) { return ReadAs<CMP4ESDAtom>(VisualEsds(config)); };
  // A start code and the profile byte, 5 bytes in all. Behind 123 others the profile is byte 128
  // and is still found; behind 124 it is one too far.
  const Bytes sequence = Hex("000001B0 F5");
  EXPECT_EQ(read(Cat(Fill(123, 0xFF), sequence, Layer()))->visualProfileLevel, 0xF5);
  EXPECT_EQ(read(Cat(Fill(124, 0xFF), sequence)).status, MP4_STATUS_BOX_OVERRUN);
  EXPECT_EQ(read(Hex("00")).status, MP4_STATUS_BOX_OVERRUN);

  // The extra zero turns the layer's start into 00 00 00 01, the long start code of H.264. Such a
  // configuration is accepted but not searched for a picture size.
  const auto h264 = read(Cat(U8(0), Layer()));
  EXPECT_EQ(h264.status, MP4_STATUS_OK);
  EXPECT_EQ(h264->videoWidth, 0u);
}

TEST(EsDescriptor, ToleratesAConfigurationThatRunsPastTheBox) {
  // The box claims 4 bytes less than it has. The configuration is kept whole in each case, but
  // with object type 6B the status tells of the end.
  for (const auto& [objectType, status] : {std::pair<uint8_t, Status>{0x40, MP4_STATUS_OK},
                                           {0x61, MP4_STATUS_OK},
                                           {0x6B, MP4_STATUS_END_OF_DATA}}) {
    const Bytes box = Esds({.objectType = objectType});
    const auto esds = ReadAs<CMP4ESDAtom>(WithSize(box, static_cast<uint32_t>(box.size() - 4)));
    EXPECT_EQ(esds.status, status);
    // The count must come out at the size stated, or a parent would look for the next child in the
    // wrong place.
    EXPECT_EQ(esds->GetBytesRead(), esds->GetSize());
    EXPECT_EQ(esds->decoderSpecificInfo, Hex("11 90"));
  }
}

TEST(EsDescriptor, AllocatesNothingForAConfigurationThatIsNotThere) {
  // The length FFFFFF7F stands for 268435455 bytes, and one byte follows. The length must be
  // checked against what is left before memory is requested for it.
  const Bytes box =
      FullBox("esds", 0, 0, Hex("03 22 0001 00 04 11"), DecoderFields(0x40), Hex("05 FFFFFF7F 12"));
  // Made after the box, so that building the box does not add to the bytes counted.
  const FailingNew heap;
  const auto esds = ReadAs<CMP4ESDAtom>(box);
  EXPECT_LT(heap.bytesAsked, 1000u);
  EXPECT_EQ(esds.status, MP4_STATUS_OK);
  EXPECT_TRUE(esds->decoderSpecificInfo.empty());
}

TEST(EsDescriptor, AssignmentKeepsAConfigurationThatTheSourceLacks) {
  CMP4ESDAtom esds;
  esds = *ReadAs<CMP4ESDAtom>(Esds());
  EXPECT_EQ(esds.rate, 48000u);
  // The other fields are copied, but an empty configuration does not overwrite the old one. After
  // an assignment the configuration may thus stem from an earlier source.
  esds = *ReadAs<CMP4ESDAtom>(Esds({.objectType = 0x6B, .config = {}}));
  EXPECT_EQ(esds.objectTypeIndication, 0x6B);
  EXPECT_EQ(esds.decoderSpecificInfo, Hex("11 90"));
}

TEST(EsDescriptor, WritesTheVariantOfItsHandlerAndOptions) {
  // The lengths take four bytes each. 0x1F is 3 + 5 + 13 + 5 + 2 + 3 = 31, and 0x14 is 13 + 5 + 2
  // = 20.
  const auto full = [](const char* idAndFlags, const char* stream, int bitrate) {
    return Cat(Hex("03 8080801F"), Hex(idAndFlags), Hex("04 80808014 40"), Hex(stream),
               U32(bitrate), U32(bitrate), Hex("05 80808002 1210 06 01 02"));
  };
  // Lengths take one byte, the configuration is left out and the average bitrate is 0. That makes
  // 3 + 2 + 13 + 3 = 21, or 0x15.
  const auto brief = [](const char* idAndFlags, const char* stream, int bitrate) {
    return Cat(Hex("03 15"), Hex(idAndFlags), Hex("04 0D 40"), Hex(stream), U32(bitrate), U32(0),
               Hex("06 01 02"));
  };
  const struct {
    FourCC handler;
    MP4AtomSettings settings;
    Bytes descriptors;
  } cases[] = {
      {"soun"_4cc, {}, full("0040 10", "15 000600", 128000)},
      {"vide"_4cc, {}, full("0020 10", "11 014000", 192000)},
      {"odsm"_4cc, {}, full("0002 10", "05 ABCDEF", 0)},
      {"sdsm"_4cc, {}, full("0001 10", "0D 000003", 0)},
      {"soun"_4cc, {.layoutOption3 = 1}, full("0000 00", "15 000600", 128000)},
      {"vide"_4cc, {.layoutOption3 = 1}, full("0000 00", "11 014000", 192000)},
      {"soun"_4cc, {.layoutOption34 = 9}, full("0000 00", "15 000600", 128000)},
      {"vide"_4cc, {.layoutOption34 = 10}, full("0020 00", "11 014000", 192000)},
      {"soun"_4cc, {.layoutOption34 = 8}, full("0040 10", "15 000600", 128000)},
      {"soun"_4cc, {.layoutOption6 = 1}, brief("0040 1F", "15 000600", 128000)},
      {"vide"_4cc, {.layoutOption6 = 1}, brief("0000 1F", "11 ABCDEF", 192000)},
      {"soun"_4cc, {.layoutOption3 = 1, .layoutOption6 = 1}, brief("0000 00", "15 000600", 128000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // Has to outlive the write below, which depends on these settings.
    const ScopedSettings settings(c.settings);
    CMP4ESDAtom esds;
    esds.handlerType = c.handler;
    esds.objectTypeIndication = 0x40;
    // A value easy to recognise: where ABCDEF appears in the output the atom's own buffer size was
    // used, elsewhere a fixed one took its place.
    esds.bufferSizeDB = 0xABCDEF;
    esds.decoderSpecificInfo = Hex("12 10");
    EXPECT_EQ(Written(esds), FullBox("esds", 0, 0, c.descriptors));
  }
}

TEST(EsDescriptor, WritesLongConfigurationsAndGivenBitrates) {
  CMP4ESDAtom esds;
  // 0x4081 is 16384 + 128 + 1, so its length needs three groups of seven bits, 81 81 01, behind a
  // padding 80. The enclosing lengths add 18 and then 11 bytes: 0x4093 and 0x409E.
  esds.decoderSpecificInfo = Fill(0x4081, 7);
  esds.maxBitrate = 5;
  EXPECT_EQ(TryWrite(esds).status, MP4_STATUS_WRITE_SIZE_MISMATCH) << "no handler";

  esds.handlerType = "soun"_4cc;
  EXPECT_EQ(Written(esds),
            FullBox("esds", 0, 0, Hex("03 8081811E 0040 10 04 80818113 00 15 000600"), U32(5),
                    U32(128000), Hex("05 80818101"), Fill(0x4081, 7), Hex("06 01 02")));
  // Writing stores the bitrate it filled in, so the atom is changed by it. The maximum of 5 was
  // given and is left alone.
  EXPECT_EQ(esds.avgBitrate, 128000u);
}

}  // namespace
}  // namespace test
