/*
 * Tests CMP4SampleDescriptionAtom, which works in two stages: reading takes in the box, and
 * ParseEntries, called with a handler, turns the payload into entry records and configuration
 * boxes. Parse and Record run both stages, and the builders below supply entries whose fields can
 * be told apart. The parsing tests cover the fields of each handler, the child boxes that override
 * them, and damage. The writing tests compare output byte for byte, in part with entries of an
 * unknown format, which are not kept, so that the configuration boxes stand alone. Settings change
 * both parsing and writing.
 */
#include <tuple>

#include "mp4box/sample_entries/sample_description_atom.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/bits.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using Description = CMP4SampleDescriptionAtom;

constexpr FourCC kVideo = "vide"_4cc;
constexpr FourCC kSound = "soun"_4cc;
constexpr FourCC kTimecode = "tmcd"_4cc;
constexpr FourCC kSubtitle = "subt"_4cc;

// The status is that of ParseEntries.
ReadResult<Description> ParseBox(FourCC handler, const Bytes& box) {
  // Even a box without a count must pass this first stage. Its faults show in ParseEntries, whose
  // status then replaces the one tested here.
  auto stsd = ReadAs<Description>(box);
  EXPECT_EQ(stsd.status, MP4_STATUS_OK);
  stsd.status = stsd->ParseEntries(handler);
  return stsd;
}

ReadResult<Description> Parse(FourCC handler, const std::vector<Bytes>& entries) {
  return ParseBox(handler, Stsd(entries));
}

// The record of an entry that is expected to be parsed well.
MP4SampleEntryInfo Record(FourCC handler, const Bytes& entry) {
  const auto stsd = Parse(handler, {entry});
  EXPECT_EQ(stsd.status, MP4_STATUS_OK);
  EXPECT_EQ(stsd->bytesRead, stsd->GetSize());
  // Returns a copy, as the atom that owns the entry is gone when the function ends.
  return *stsd->entries.at(0);
}

Bytes Config(const Description& stsd, bool raw = false) {
  // If there is no configuration the size is 0 and the pointer may stay null, which gives an empty
  // range.
  const uint8_t* data = nullptr;
  const uint32_t size = raw ? stsd.GetRawDecoderConfig(&data) : stsd.GetDecoderConfig(&data);
  return Bytes(data, data + size);
}

template <typename... Pieces>
Bytes Entry(std::string_view format, const Pieces&... content) {
  return Box(format, Zeros(6), U16(3), content...);
}

// Entries in which no two fields are alike.

Bytes DistinctVisualEntry() {
  // The compressor name takes 32 bytes: U8(4), four letters, 26 zeros and U8(9). The 4 and the 9
  // let a test check both ends of the field. The entry comes to 86 bytes.
  return Entry("jpeg", U16(1), U16(2), Text("vend"), Words({4, 5}), U16(640), U16(480),
               Words({0x0048'8000, 0x0060'4000, 6}), U16(7), U8(4), Text("name"), Zeros(26), U8(9),
               U16(24), U16(-1));
}

// `rateField` is a 16.16 fixed-point number, so 0xAC44'8000 stands for 44100.5. `more` holds the
// fields that versions 1 and 2 append.
Bytes DistinctSoundEntry(uint16_t version, uint32_t rateField, const Bytes& more = {}) {
  return Entry("alaw", U16(version), U16(4), Text("vend"), U16(5), U16(8), U16(0xFFFE), U16(6),
               U32(rateField), more);
}

Bytes Version2Fields(uint32_t channels, uint32_t bits) {
  // Version 2 states its rate as a 64-bit floating-point number. The 72 is the length of the entry
  // up to the end of these fields: 36 for the older part and 36 for these.
  const Bytes rate = Hex("40F77000 00000000");  // 96000.0
  return Cat(U32(72), rate, Words({channels, 0x7F000000, bits, 12, 18, 1}));
}

Bytes TimecodeEntry(const Bytes& tail = Zeros(3)) {
  return Entry("tmcd", Words({0, 1, 30000, 1001}), U8(30), tail);
}

// High profile, level 4.0, 1920 x 1088 cropped by 2, 4, 6 and 8 on the left, top, right and bottom,
// pixels of 4:3, 29.97 frames a second.
Bytes CroppedAvcC() {
  Bits sps;
  sps.U(8, 100).U(8, 0).U(8, 40).UE(0).UE(1).UE(0).UE(0).Raw("0 0").UE(0).UE(2).UE(1).Flag(false);
  // The sizes are in macroblocks less one: 120 x 16 = 1920 and 68 x 16 = 1088. The cropping
  // follows in the order left, right, top, bottom and counts pairs of pixels, so 1, 3, 2, 4 mean
  // 2, 6, 4 and 8.
  sps.UE(119).UE(67).Raw("1 1 1").UE(1).UE(3).UE(2).UE(4);
  // Aspect ratio number 14 is 4:3. A tick lasts 1001/60000 of a second and a frame two ticks,
  // which makes 29.97 frames a second.
  sps.Raw("1 1").U(8, 14).Raw("0 0 0 1").U(32, 1001).U(32, 60000).Raw("1 0 0 0 0");
  return AvcC({.lengthSize = 2, .sps = {sps.Nal(0x67)}});
}

// Advanced Simple profile at level 5, 352 x 288, pixels of 12:11.
Bytes Mpeg4VisualConfig() {
  Bits layer;
  layer.Flag(false).U(8, 1).Flag(false).U(4, 2).Raw("0 00 1").U(16, 25).Raw("1 0");
  // Width and height are 13-bit fields set off by marker bits that must be 1.
  layer.Raw("1").U(13, 352).Raw("1").U(13, 288).Raw("1").Raw("0 1 0 0 0 1 1 0 0 0");
  return Cat(Hex("000001B0 F5"), layer.Unit(0x20));
}

Bytes AacEsds(uint32_t frequencyIndex, uint32_t channelConfiguration) {
  // Five bits of object type, four of frequency index and four of channel configuration make 13,
  // filled up to two bytes. Index 4 with one channel gives 12 08.
  return Esds({.config = Bits().U(5, 2).U(4, frequencyIndex).U(4, channelConfiguration).ToBytes()});
}

TEST(SampleDescription, ReadsAVisualEntry) {
  const auto e = Record(kVideo, DistinctVisualEntry());
  EXPECT_THAT(
      std::tie(e.size, e.format, e.dataReferenceIndex, e.version, e.revisionLevel, e.vendor),
      FieldsAre(86, "jpeg"_4cc, 3, 1, 2, "vend"_4cc));
  // The resolutions are 16.16 fixed point: 0x0048'8000 is 72.5 and 0x0060'4000 is 96.25.
  EXPECT_THAT(std::tie(e.temporalQuality, e.spatialQuality, e.width, e.height,
                       e.horizontalResolution, e.verticalResolution),
              FieldsAre(4, 5, 640, 480, 72.5, 96.25));
  EXPECT_THAT(std::tie(e.dataSize, e.frameCount, e.compressorName[0], e.compressorName[31], e.depth,
                       e.colorTableId),
              FieldsAre(6, 7, 4, 9, 24, -1));
}

TEST(SampleDescription, ReadsSoundEntriesOfEachVersion) {
  auto e = Record(kSound, DistinctSoundEntry(0, 0xAC44'8000));
  EXPECT_THAT(std::tie(e.revisionLevel, e.vendor, e.channelCount, e.sampleSize, e.compressionId,
                       e.packetSize, e.sampleRate),
              FieldsAre(4, "vend"_4cc, 5, 8, 0xFFFE, 6, 44100.5));

  e = Record(kSound, DistinctSoundEntry(1, 0, Words({11, 12, 13, 14})));
  EXPECT_THAT(std::tie(e.samplesPerPacket, e.bytesPerPacket, e.bytesPerFrame, e.bytesPerSample),
              FieldsAre(11, 12, 13, 14));

  // The older fields say a rate of 1.0, five channels and 8 bits; the version 2 fields must win in
  // the common members as well.
  e = Record(kSound, DistinctSoundEntry(2, 0x10000, Version2Fields(6, 24)));
  EXPECT_THAT(std::tie(e.structSize, e.audioSampleRate, e.audioChannels, e.bitsPerChannel,
                       e.formatFlags, e.bytesPerAudioPacket, e.framesPerAudioPacket),
              FieldsAre(72, 96000, 6, 24, 12, 18, 1));
  EXPECT_THAT(std::tie(e.sampleRate, e.channelCount, e.sampleSize), FieldsAre(96000, 6, 24));
  // A version 2 entry that states 0 bits is taken to have 16.
  EXPECT_EQ(Record(kSound, SoundEntry({.version = 2, .sampleSize = 0})).sampleSize, 16);
}

TEST(SampleDescription, SizesVersion1PcmSamplesByTheirFrame) {
  // The frame of 6 bytes is shared among the channels in whole bytes: 6 / 2 = 3 gives 24 bits, 6 /
  // 4 = 1 gives 8. Where the rule does not apply, the stated 12 bits stay, and with 0 channels
  // there is nothing to divide by.
  const std::tuple<std::string_view, uint32_t, int> cases[] = {
      {"twos", 2, 24}, {"sowt", 3, 16}, {"raw ", 4, 8},
      {"lpcm", 1, 48}, {"in24", 2, 12},  // not this format,
      {"twos", 0, 12},                   // and not without channels
  };
  for (const auto& [format, channels, bits] : cases) {
    const Bytes entry = SoundEntry({.format = format,
                                    .version = 1,
                                    .channels = channels,
                                    .sampleSize = 12,
                                    .bytesPerFrame = 6});
    EXPECT_EQ(Record(kSound, entry).sampleSize, bits) << format << channels;
  }
}

TEST(SampleDescription, ATimecodeEntryHasNoChildren) {
  // The 'avcC' is just trailing bytes here. It is not looked at, yet it counts as read, since
  // Record expects bytesRead to reach the end of the box.
  const auto e = Record(kTimecode, TimecodeEntry(Box("avcC", Zeros(4))));
  EXPECT_THAT(std::tie(e.timecodeFlags, e.timeScale, e.frameDuration, e.numberOfFrames),
              FieldsAre(1, 30000, 1001, 30));
}

TEST(SampleDescription, PassesOverThreeSubtitleStringsOrAsManyAsThereAre) {
  // Three strings, the second of them empty. The 'esds' is found only if exactly these are
  // skipped; the loop then cuts them at every byte, terminators included, and each cut must still
  // parse.
  const Bytes strings = Cat(Text("urn:x"), Zeros(2), Text("image/png"), U8(0));
  EXPECT_EQ(Record(kSubtitle, Entry("stpp", strings, Esds())).objectTypeIndication, 0x40);
  for (size_t size = 0; size < strings.size(); ++size) {
    EXPECT_EQ(Record(kSubtitle, Entry("stpp", Slice(strings, 0, size))).size, 16 + size);
  }
}

TEST(SampleDescription, RefusesWhatItCannotParse) {
  const Bytes visual = VisualEntry();
  const auto counted = [](uint32_t count, const Bytes& entries) {
    return FullBox("stsd", 0, 0, U32(count), entries);
  };
  // `kept` is the number of entries that remain after the failure. A bare visual entry has 86
  // bytes, so a size of 85 cuts its fields and 87 runs past the box. The 'btrt' of 20 bytes claims
  // 21, one byte of the next entry. The 'avcC' in the last row lists no parameter sets at all; the
  // entry before it is kept.
  const struct {
    const char* what;
    FourCC handler;
    Bytes box;
    Status status;
    size_t kept = 0;
  } cases[] = {
      {"no entries", "odsm"_4cc, Stsd({}), MP4_STATUS_OK},
      {"no count", kVideo, FullBox("stsd", 0, 0), MP4_STATUS_END_OF_DATA},
      {"half a count", kVideo, FullBox("stsd", 0, 0, U16(1)), MP4_STATUS_END_OF_DATA},
      {"other handler", "odsm"_4cc, Stsd({visual}), MP4_STATUS_UNSUPPORTED},
      {"sound version 3", kSound, Stsd({SoundEntry({.version = 3})}), MP4_STATUS_UNSUPPORTED},
      {"short timecode", kTimecode, Stsd({Entry("tmcd", Zeros(16))}), MP4_STATUS_UNSUPPORTED},
      {"timecode not last", kTimecode, Stsd({TimecodeEntry(), TimecodeEntry()}),
       MP4_STATUS_INVALID_DATA},
      {"size too small", kVideo, Stsd({WithSize(visual, 85)}), MP4_STATUS_INVALID_DATA},
      {"size too large", kVideo, Stsd({WithSize(visual, 87)}), MP4_STATUS_INVALID_DATA},
      {"fields cut", kVideo, Stsd({WithSize(Slice(visual, 0, 85), 85)}), MP4_STATUS_INVALID_DATA},
      {"count too large", kVideo, counted(UINT32_MAX, visual), MP4_STATUS_INVALID_DATA, 1},
      {"count too large", kSubtitle, counted(UINT32_MAX, {}), MP4_STATUS_INVALID_DATA},
      {"child reaches into the next entry", kVideo,
       Stsd({VisualEntry({.children = WithSize(Box("btrt", Zeros(12)), 21)}), visual}),
       MP4_STATUS_INVALID_DATA},
      {"bad configuration", kVideo,
       Stsd({visual, VisualEntry({.children = Box("avcC", Hex("01 42 00 0A FF E0 00"))})}),
       MP4_STATUS_INVALID_ARGUMENT, 1},
  };
  for (const auto& c : cases) {
    const auto stsd = ParseBox(c.handler, c.box);
    EXPECT_EQ(stsd.status, c.status) << c.what;
    EXPECT_EQ(stsd->entries.size(), c.kept) << c.what;
  }
  // An atom that was never read has no payload to parse.
  EXPECT_EQ(Description().ParseEntries(kVideo), MP4_STATUS_NO_MEMORY);
}

TEST(SampleDescription, AllocatesNothingForAPayloadThatIsNotThere) {
  const FailingNew heap;
  EXPECT_EQ(ReadAs<Description>(WithSize(Stsd({}), UINT32_MAX)).status, MP4_STATUS_END_OF_DATA);
  // The header with version and flags needs 12 bytes, one more than the size of 11 claims.
  EXPECT_EQ(ReadAs<Description>(WithSize(Stsd({}), 11)).status, MP4_STATUS_BOX_OVERRUN);
  EXPECT_LT(heap.bytesAsked, 10'000u);
}

TEST(SampleDescription, KeepsOnlyKnownFormatsButEveryConfiguration) {
  // "abcd" is not a known format, so its entry is dropped, but its 'esds' still supplies the
  // configuration 11 90. The last format contains a zero byte, so its length has to be given.
  const std::vector entries = {SoundEntry({.format = "abcd", .children = Esds()}),
                               SoundEntry({.format = "dtsl"}), SoundEntry({.format = "sawb"}),
                               SoundEntry({.format = std::string_view("ms\0\x11", 4)})};
  const auto stsd = Parse(kSound, entries);
  ASSERT_EQ(stsd->entries.size(), 3u);
  // entryCount keeps the four of the file although three entries remain. GetEntry counts from 1
  // among those that remain, so 0 and 4 both give null.
  EXPECT_EQ(stsd->entryCount, 4u);
  EXPECT_EQ(stsd->GetEntry(1)->format, "dtsl"_4cc);
  EXPECT_EQ(stsd->GetEntry(2)->format, "sawb"_4cc);
  EXPECT_EQ(stsd->GetEntry(3)->format, 0x6D730011u);
  EXPECT_EQ(stsd->GetEntry(0), nullptr);
  EXPECT_EQ(stsd->GetEntry(4), nullptr);
  EXPECT_EQ(Config(*stsd), Hex("11 90"));

  for (const uint32_t layout : {8u, 9u, 10u}) {
    const ScopedSettings settings({.layoutOption34 = layout});
    EXPECT_EQ(Parse(kSound, entries)->entries.size(), layout == 8 ? 3u : 2u);
  }
}

TEST(SampleDescription, EachEntryTakesItsOwnAvcConfiguration) {
  const ScopedSettings settings({.avcFullFrameRate = 1, .avcStartCodes = 1});
  // With avcStartCodes set, 'ai15' is reported as 'avc1'. The length size of 2 is stored less one.
  const auto stsd = Parse(kVideo, {VisualEntry({.format = "ai15", .children = CroppedAvcC()}),
                                   VisualEntry({.width = 60, .height = 49, .children = AvcC()})});
  ASSERT_EQ(stsd->entries.size(), 2u);
  const MP4SampleEntryInfo& e = *stsd->GetEntry(1);
  EXPECT_THAT(std::tie(e.format, e.profile, e.level, e.nalLengthSizeMinusOne, e.sampleRate),
              FieldsAre("avc1"_4cc, 100, 40, 1, 30000));
  EXPECT_THAT(std::tie(e.width, e.height, e.sarWidth, e.sarHeight), FieldsAre(1914, 1080, 4, 3));
  // The rectangle holds edges, not a size: the right one is 1920 - 6 = 1914 and the bottom one
  // 1088 - 8 = 1080.
  EXPECT_THAT(e.displayRect, ElementsAre(2, 4, 1914, 1080));

  // An entry that is larger than the coded picture keeps its size.
  EXPECT_EQ(stsd->GetEntry(2)->profile, 66);
  EXPECT_EQ(stsd->GetEntry(2)->width, 60);
  EXPECT_THAT(stsd->GetEntry(2)->displayRect, ElementsAre(0, 0, 60, 49));
  // A start code of 00 00 00 01 precedes each parameter set. The sets come from the second entry,
  // so the box as a whole offers the configuration that was parsed last.
  EXPECT_EQ(Config(*stsd), Cat(U32(1), AvcSps(), U32(1), AvcPps()));

  // Takes over from the settings above for the rest of the test. Without start codes the format
  // stays 'ai15'.
  const ScopedSettings lengths({});
  EXPECT_EQ(Record(kVideo, VisualEntry({.format = "ai15", .children = AvcC()})).format, "ai15"_4cc);
}

TEST(SampleDescription, AVisualEsdsReplacesTheSizeButNotTheStoredOne) {
  // The configuration says 352 x 288 and the entry 64 x 48. What becomes of width and height
  // depends on format and object type together: replaced, kept or set to 0. The stored size is 64
  // x 48 in every row. The profile 0xF5 is the fifth byte of the configuration and is reported
  // only for 'avc1'.
  const struct {
    std::string_view format;
    uint8_t objectType;
    int width, height, profile, sarWidth;
  } cases[] = {
      {"mp4v", 0x20, 352, 288, 0, 12}, {"mp4v", 0x61, 64, 48, 0, 0},  {"mp4v", 0x6E, 0, 0, 0, 0},
      {"avc1", 0x20, 0, 0, 0xF5, 12},  {"jpeg", 0x20, 64, 48, 0, 12},
  };
  for (const auto& c : cases) {
    const Bytes esds = Esds({c.objectType, 4, 1000, 3000, 2000, Mpeg4VisualConfig()});
    const auto e = Record(kVideo, VisualEntry({.format = c.format, .children = esds}));
    EXPECT_THAT(std::tie(e.width, e.height, e.profile, e.sarWidth, e.storedWidth, e.storedHeight),
                FieldsAre(c.width, c.height, c.profile, c.sarWidth, 64, 48));
    EXPECT_THAT(
        std::tie(e.objectTypeIndication, e.streamType, e.bufferSizeDB, e.maxBitrate, e.avgBitrate),
        FieldsAre(c.objectType, 4, 1000, 3000, 2000));
  }
}

TEST(SampleDescription, AnAacConfigurationGivesChannelsAndAHigherRate) {
  // The entry itself says 48000 Hz and two channels. Index 0 is 96000 Hz and replaces the rate,
  // index 6 is lower and does not. Channel configuration 7 means eight channels, while 0 names no
  // number and leaves the two.
  const std::tuple<Bytes, float, int> cases[] = {
      {AacEsds(0, 1), 96000, 1},
      {AacEsds(6, 6), 48000, 6},  // 24 kHz
      {AacEsds(3, 7), 48000, 8},  // 7.1
      {AacEsds(3, 0), 48000, 2},
  };
  for (const auto& [esds, rate, channels] : cases) {
    const auto e = Record(kSound, SoundEntry({.children = Cat(Box("btrt", Zeros(12)), esds)}));
    EXPECT_THAT(std::tie(e.sampleRate, e.channelCount, e.audioObjectType),
                FieldsAre(rate, channels, 2));
  }
}

TEST(SampleDescription, TakesByteOrderAndConfigurationFromAWave) {
  // Ends with a box of eight bytes and type 0, which closes a 'wave'. Its 'esds' says 44100 Hz and
  // one channel; version 2 takes over the rate, version 1 keeps 48000, and both keep their two
  // channels.
  const Bytes aac = Box("wave", Box("frma", Text("mp4a")), AacEsds(4, 1), U32(8), U32(0));
  for (const uint16_t version : {uint16_t{1}, uint16_t{2}}) {
    const auto stsd = Parse(kSound, {SoundEntry({.version = version, .children = aac})});
    const MP4SampleEntryInfo& e = *stsd->entries.at(0);
    EXPECT_THAT(std::tie(e.objectTypeIndication, e.audioObjectType, e.channelCount, e.sampleRate,
                         e.littleEndian),
                FieldsAre(0x40, 2, 2, version == 2 ? 44100 : 48000, 0));
    EXPECT_EQ(Config(*stsd), Hex("12 08"));
  }

  const Bytes pcm = Box("wave", Box("enda", U16(1)));
  const auto e = Record(kSound, SoundEntry({.format = "in24", .version = 2, .children = pcm}));
  EXPECT_EQ(e.littleEndian, 1);
  EXPECT_EQ(e.sampleRate, 48000);  // this 'wave' states none
}

TEST(SampleDescription, UnreadableChildrenCostNeitherTheirEntryNorTheNext) {
  const Bytes unreadable[] = {
      Box("avcC"),  // too short to be looked at
      WithSize(Box("junk", Esds()), 100'000),
      Cat(Box("wave", WithSize(Box("enda", U16(1)), 11)), Esds()),
      Box("wave", Zeros(4)),
      Zeros(12),
  };
  for (const Bytes& children : unreadable) {
    const Bytes entry = SoundEntry({.children = children});
    const auto stsd = Parse(kSound, {entry, SoundEntry({.channels = 5}), entry});
    EXPECT_EQ(stsd.status, MP4_STATUS_OK);
    ASSERT_EQ(stsd->entries.size(), 3u);
    // Two of the cases hold a good 'esds', one inside the oversized box and one behind the damaged
    // 'wave'. An object type of 0 shows that neither is picked up once the damage is met.
    EXPECT_EQ(stsd->GetEntry(1)->objectTypeIndication, 0);
    EXPECT_EQ(stsd->GetEntry(2)->channelCount, 5);
  }
}

TEST(SampleDescription, FindsTheChildAfterOneThatLeavesBytesUnread) {
  // After 'enda' comes a well-formed box of 12 bytes with type 0. The 'esds' is found only if
  // parsing resumes at the end of 'wave' and not where its last useful child ended.
  const Bytes wave = Box("wave", Box("enda", U16(1)), U32(12), Zeros(8));
  EXPECT_EQ(Record(kSound, SoundEntry({.children = Cat(wave, Esds())})).objectTypeIndication, 0x40);
}

TEST(SampleDescription, OffersTheFirstConfigurationInOrderOfPreference) {
  const ScopedSettings settings({});
  const struct {
    Bytes box, config, raw;
  } risingPreference[] = {
      {Cat(Box("ddts", Zeros(20)), Box("jp2h", Box("ihdr", Zeros(14)))), {}, {}},
      {Box("dac3", Hex("10 3D 40")), Hex("10 3D 40"), {}},
      {AvcC(), AvcSample({AvcSps(), AvcPps()}), Slice(AvcC(), 8)},
      {Box("damr", Text("amr")), Text("amr"), Text("amr")},
      {Box("d263", Text("263")), Text("263"), Text("263")},
      {Esds({.objectType = 0x6B, .config = {}}), {}, {}},  // it decides even when it has none
  };
  Bytes children;
  for (const auto& c : risingPreference) {
    // Each round puts a more preferred box in front of the earlier ones, and the answer must
    // switch to it. The raw form of 'avcC' is its payload, the other form its parameter sets as
    // length-prefixed units. 'dac3' has no raw form.
    children = Cat(c.box, children);
    const auto stsd = Parse(kVideo, {VisualEntry({.children = children})});
    EXPECT_EQ(stsd.status, MP4_STATUS_OK);
    EXPECT_TRUE(stsd->ddts && stsd->jp2h);
    EXPECT_EQ(Config(*stsd), c.config);
    EXPECT_EQ(Config(*stsd, /*raw=*/true), c.raw);
  }
}

TEST(SampleDescription, ReportsEveryFailedAllocation) {
  const Bytes box = Stsd({SoundEntry({.children = Cat(Box("wave", Esds()), Box("dac3", U24(1)))})});
  for (size_t failing = 1;; ++failing) {
    // Read afresh for each round and before `heap` exists, so that only the allocations of
    // ParseEntries are numbered.
    const auto stsd = ReadAs<Description>(box);
    const FailingNew heap(failing);
    const Status status = stsd->ParseEntries(kSound);
    // Taken before the assertion, so that it speaks of ParseEntries alone.
    const bool failed = heap.HasFailed();
    ASSERT_EQ(status, failed ? MP4_STATUS_NO_MEMORY : MP4_STATUS_OK) << failing;
    if (!failed) break;
  }
}

TEST(SampleDescriptionWriting, WritesTheEntriesThatItRead) {
  const std::pair<FourCC, std::vector<Bytes>> cases[] = {
      {kVideo, {DistinctVisualEntry(), VisualEntry()}},
      {kSound,
       {DistinctSoundEntry(0, 0xAC44'8000), DistinctSoundEntry(1, 0x1F40'0000, Words({1, 2, 3, 4})),
        DistinctSoundEntry(2, 0, Version2Fields(5, 8))}},
      {kTimecode, {TimecodeEntry()}},
  };
  for (const auto& [handler, entries] : cases) {
    EXPECT_EQ(Written(*Parse(handler, entries)), Stsd(entries));
  }
}

TEST(SampleDescriptionWriting, WritesSubtitleStringsAndForOtherHandlersTheCommonPart) {
  Description stsd;
  // Both numbers are wrong on purpose and are expected to come out unchanged.
  stsd.entryCount = 9;  // the count and the size are the builder's business
  stsd.entries.push_back(std::make_unique<MP4SampleEntryInfo>(
      MP4SampleEntryInfo{.size = 99, .format = "stpp"_4cc, .dataReferenceIndex = 3}));
  stsd.subtitleNamespace = "urn";
  stsd.subtitleSchemaLocation = "x";
  const auto with = [](const Bytes& content) {
    return FullBox("stsd", 0, 0, U32(9), WithSize(Entry("stpp", content), 99));
  };
  EXPECT_EQ(Written(stsd), with({}));

  // Until the handler is set, only the common 16 bytes are written. For subtitles three strings
  // follow, and the third is empty unless subtitleKind is 1 or 2.
  stsd.handlerType = kSubtitle;
  const Bytes strings = Cat(Text("urn"), U8(0), Text("x"), U8(0));
  EXPECT_EQ(Written(stsd), with(Cat(strings, U8(0))));
  for (const uint32_t kind : {1u, 2u}) {
    stsd.subtitleKind = kind;
    EXPECT_EQ(Written(stsd), with(Cat(strings, Text("image/png"), U8(0))));
  }
}

TEST(SampleDescriptionWriting, WritesOneConfigurationBetweenTheExtraBoxes) {
  const Bytes risingPreference[] = {
      Box("ddts", U32(48000), Zeros(16)),
      Box("dac3", U24(1)),
      Box("jp2h", Box("ihdr", Fill(14, 1))),
      AvcC(),
      Box("damr", U8(2)),
      Box("d263", U8(3)),
  };
  Bytes children;
  for (const Bytes& configuration : risingPreference) {
    // The boxes pile up, yet only the most preferred one is written. The format "drop" is unknown,
    // so no entry stands between the count, still 1, and the configuration.
    children = Cat(children, configuration);
    const auto stsd = Parse(kVideo, {VisualEntry({.format = "drop", .children = children})});
    stsd->preConfigBox = std::make_unique<CMP4BaseAtom>("pre "_4cc);
    stsd->postConfigBox = std::make_unique<CMP4BaseAtom>("post"_4cc);
    EXPECT_EQ(Written(*stsd),
              FullBox("stsd", 0, 0, U32(1), Box("pre "), configuration, Box("post")));
  }
}

TEST(SampleDescriptionWriting, LayoutOption4MarksAnAvcConfiguration) {
  const ScopedSettings settings({.layoutOption4 = 1});
  const auto stsd = Parse(kVideo, {VisualEntry({.format = "drop", .children = AvcC()})});
  // The marker follows the 'avcC' directly, as a box of its own beside it.
  const Bytes marker = Box("uuid", Hex("6B6840F2 5F244FC5 BA39A51B CF0323F3"), U32(1));
  EXPECT_EQ(Written(*stsd), FullBox("stsd", 0, 0, U32(1), AvcC(), marker));
}

TEST(SampleDescriptionWriting, LayoutOption6LeavesOutTheEsdsOfSound) {
  const std::tuple<FourCC, uint32_t, std::string_view> cases[] = {
      {kSound, 0, "esds"}, {kVideo, 1, "esds"}, {kSound, 1, "d263"}};
  for (const auto& [handler, option, written] : cases) {
    const ScopedSettings settings({.layoutOption6 = option});
    const Bytes children = Cat(Box("d263", U8(3)), Esds());
    const auto stsd = Parse(kSound, {SoundEntry({.format = "drop", .children = children})});
    // Writing goes by the stored handler, so it can be changed after the entry was parsed as
    // sound; the 'esds' keeps a handler of its own that has to agree.
    stsd->esds->handlerType = stsd->handlerType = handler;
    // Offset 20 is the type of the first box written: 12 bytes of full box header, 4 of count and
    // 4 of that box's size. With the option on and sound as the handler, 'd263' takes the place of
    // 'esds'.
    EXPECT_EQ(Slice(Written(*stsd), 20, 4), Text(written));
  }
}

TEST(SampleDescriptionWriting, ADtsEntryStatesTheBaseRateOfItsConfiguration) {
  // The stated rates fit halving until 48000 is not exceeded: 192000 goes to 96000 and then 48000,
  // 88200 to 44100, 64000 to 32000. The rate of 1 in the entry must be overwritten in each case.
  for (const auto& [rate, stated] :
       {std::pair{48000, 48000.0}, {192000, 48000.0}, {88200, 44100.0}, {64000, 32000.0}}) {
    const Bytes ddts = Box("ddts", U32(rate), Zeros(16));
    const auto stsd =
        Parse(kSound, {SoundEntry({.format = "dtsh", .sampleRate = 1, .children = ddts})});
    EXPECT_EQ(Written(*stsd),
              Stsd({SoundEntry({.format = "dtsh", .sampleRate = stated, .children = ddts})}));
  }
}

}  // namespace
}  // namespace test
