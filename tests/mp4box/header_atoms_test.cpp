/*
 * Checks the movie, track and media headers, the handler box and the media information headers,
 * both read from bytes and written back. The byte builders at the top describe the layout once,
 * and the read and write tests share them, so a change to one builder affects both directions.
 * Version 0 holds times in 32 bits and the other versions in 64, with separate fields in the atom
 * for the two widths. Tests that depend on settings put a ScopedSettings in place before the atom
 * under test is made.
 */
#include <ctime>

#include "mp4box/headers/handler_atom.h"
#include "mp4box/headers/media_information_header_atom.h"
#include "mp4box/headers/timed_header_atoms.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

using testing::Each;
using testing::ElementsAre;

// Every header of these tests was created at time 11, modified at 12 and lasts 13, plus 2^32 in the
// 64-bit layout.
constexpr uint64_t kHigh = uint64_t{1} << 32;
// Version 2 is here to show that whatever is not version 0 takes the 64-bit layout.
constexpr uint8_t kVersions[] = {0, 1, 2};

// Time(0, 11) is four bytes holding 11, and Time(1, 11) is eight holding 0x1'0000'000B. The high
// half shows whether all 64 bits were read or written.
Bytes Time(uint8_t version, uint32_t value) {
  return version == 0 ? U32(value) : U64(kHigh + value);
}

// Picks the set of fields that the version should have filled and expects 11, 12 and 13 there,
// plus 2^32 in the wide one. The other set must stay 0, so a reader may not copy times from one
// width to the other.
void ExpectTimes(const TimedHeaderAtom& box) {
  const std::vector<uint64_t> narrow{box.creationTime32, box.modificationTime32, box.duration32};
  const std::vector<uint64_t> wide{box.creationTime64, box.modificationTime64, box.duration64};
  const uint64_t base = box.GetVersion() == 0 ? 0 : kHigh;
  EXPECT_THAT(base == 0 ? narrow : wide, ElementsAre(base + 11, base + 12, base + 13));
  EXPECT_THAT(base == 0 ? wide : narrow, Each(0u));
}

// Fills both widths with different values, so that a writer taking the wrong set gives wrong
// bytes. It also replaces the current time that a new header starts with, which no expected bytes
// could match.
void SetTimes(TimedHeaderAtom& box, uint8_t version) {
  box.SetVersion(version);
  box.creationTime64 = kHigh + (box.creationTime32 = 11);
  box.modificationTime64 = kHigh + (box.modificationTime32 = 12);
  box.duration64 = kHigh + (box.duration32 = 13);
}

// The unit matrix of the format. Its first two diagonal values are 1 in 16.16 fixed point,
// 0x10000, and the last is 1 in 2.30, 0x40000000.
Bytes Identity() { return Words({0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000}); }

// `rateAndVolume` is six bytes, four of rate and two of volume. It is left to the caller because
// the read test uses unusual values and the write test the defaults.
Bytes MovieHeader(uint8_t version, const Bytes& rateAndVolume) {
  return FullBox("mvhd", version, 0, Time(version, 11), Time(version, 12), U32(600),
                 Time(version, 13), rateAndVolume, Zeros(10), Identity(), Words({1, 2, 3, 4, 5, 6}),
                 U32(9));
}

// The volume FF 80 is 255.5 in 8.8 fixed point, and the last eight bytes are 1920 and 1080 in
// 16.16. The box takes 92 bytes in version 0 and 104 in version 1 or 2, before any tail.
Bytes TrackHeader(uint8_t version, const Bytes& tail = {}) {
  return FullBox("tkhd", version, 7, Time(version, 11), Time(version, 12), U32(5), Zeros(4),
                 Time(version, 13), Zeros(8), U16(2), U16(3), Hex("FF 80"), Zeros(2), Identity(),
                 Hex("07 80 00 00  04 38 00 00"), tail);
}

// 15 C7 packs "eng" into three groups of five bits: 5, 14 and 7, each the place of a letter in the
// alphabet.
Bytes MediaHeader(uint8_t version) {
  return FullBox("mdhd", version, 0, Time(version, 11), Time(version, 12), U32(48000),
                 Time(version, 13), Hex("15 C7"), U16(4));
}

// Takes the name as raw bytes, because a name may end with a zero or begin with its length, and
// the caller decides which.
Bytes Handler(std::string_view handler, const Bytes& name) {
  return FullBox("hdlr", 0, 0, U32(0), Text(handler), Zeros(12), name);
}

TEST(TimedHeaders, ReadTheLayoutOfTheirVersion) {
  for (const uint8_t version : kVersions) {
    SCOPED_TRACE(int{version});
    // 0x00018000 / 65536 is 1.5 and 0x0040 / 256 is 0.25; both are exact in a float, so they can
    // be compared with ==.
    const auto mvhd = ReadAs<CMP4MovieHeaderAtom>(MovieHeader(version, Hex("00 01 80 00  00 40")));
    EXPECT_EQ(mvhd.status, MP4_STATUS_OK);
    ExpectTimes(*mvhd);
    EXPECT_EQ(mvhd->timescale, 600u);
    EXPECT_EQ(mvhd->rate, 1.5f);
    EXPECT_EQ(mvhd->volume, 0.25f);
    // The box holds the unit matrix, but the read passes over it and leaves the field at zero.
    EXPECT_THAT(mvhd->matrix, Each(0u));
    EXPECT_THAT(mvhd->preDefined, ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(mvhd->nextTrackID, 9u);

    // Four bytes follow the last field. The read must go over them to the end of the box, 92 + 4 =
    // 96 or 104 + 4 = 108.
    const auto tkhd = ReadAs<CMP4TrackHeaderAtom>(TrackHeader(version, Fill(4, 0xEE)));
    EXPECT_EQ(tkhd.status, MP4_STATUS_OK);
    EXPECT_EQ(tkhd.position, version == 0 ? 96u : 108u);
    ExpectTimes(*tkhd);
    EXPECT_EQ(tkhd->trackID, 5u);
    EXPECT_EQ(tkhd->layer, 2);
    EXPECT_EQ(tkhd->alternateGroup, 3);
    // Read as a signed number, FF 80 would come out as -0.5.
    EXPECT_EQ(tkhd->volume, 255.5f);
    // After a read, width and height are the stored 16.16 values. The write test below sets whole
    // pixels instead, so the unit of these fields depends on where the atom came from.
    EXPECT_EQ(tkhd->width, 1920u << 16);
    EXPECT_EQ(tkhd->height, 1080u << 16);

    const auto mdhd = ReadAs<CMP4MediaHeaderAtom>(MediaHeader(version));
    EXPECT_EQ(mdhd.status, MP4_STATUS_OK);
    ExpectTimes(*mdhd);
    EXPECT_EQ(mdhd->timescale, 48000u);
    EXPECT_EQ(mdhd->language, 0x15C7);
    EXPECT_EQ(mdhd->preDefined, 4);
  }
}

TEST(TimedHeaders, TellABoxThatIsTooSmallFromDataThatEnds) {
  // The box claims 84 bytes, but its fields take 92 and the data hold them all. The read goes on
  // to the last field and then reports the overrun, which leaves it at 92.
  const auto small = ReadAs<CMP4TrackHeaderAtom>(WithSize(TrackHeader(0), 84));
  EXPECT_EQ(small.status, MP4_STATUS_BOX_OVERRUN);
  EXPECT_EQ(small.position, 92u);

  // Cut inside the matrix, whose bytes must not pass for the width.
  const auto cut = ReadAs<CMP4TrackHeaderAtom>(Slice(TrackHeader(0), 0, 70));
  EXPECT_EQ(cut.status, MP4_STATUS_END_OF_DATA);
  EXPECT_EQ(cut->trackID, 5u);
  EXPECT_EQ(cut->width, 0u);
}

TEST(TimedHeaders, WriteTheLayoutOfTheirVersion) {
  for (const uint8_t version : kVersions) {
    SCOPED_TRACE(int{version});
    CMP4MovieHeaderAtom mvhd;
    SetTimes(mvhd, version);
    mvhd.timescale = 600;
    mvhd.preDefined = {1, 2, 3, 4, 5, 6};
    mvhd.nextTrackID = 9;
    // Rate and volume were not set above, so these bytes are the defaults, 1.0 each.
    EXPECT_EQ(Written(mvhd), MovieHeader(version, Hex("00 01 00 00  01 00")));

    CMP4TrackHeaderAtom tkhd;
    SetTimes(tkhd, version);
    tkhd.trackID = 5;
    tkhd.layer = 2;
    tkhd.alternateGroup = 3;
    tkhd.volume = 255.5f;
    // Whole pixels: the writer turns 1920 into the bytes 07 80 00 00.
    tkhd.width = 1920;
    tkhd.height = 1080;
    EXPECT_EQ(Written(tkhd), TrackHeader(version));

    CMP4MediaHeaderAtom mdhd;
    SetTimes(mdhd, version);
    mdhd.timescale = 48000;
    mdhd.preDefined = 4;
    // The language was not set, so a new media header must start with 0x15C7. In the same way the
    // track header above gets its flags of 7 without being told.
    EXPECT_EQ(Written(mdhd), MediaHeader(version));
  }
}

TEST(TimedHeaders, AreBuiltWithTheSecondsSince1904) {
  // From 1904 to 1970 there are 66 years with 17 leap days, that is 24,107 days or 2,082,844,800
  // seconds.
  const auto now = [] { return static_cast<uint64_t>(std::time(nullptr)) + 2'082'844'800; };
  // The clock may tick while the atom is built, so its time is held between two readings and not
  // compared with one.
  const uint64_t before = now();
  const CMP4MovieHeaderAtom mvhd;
  for (const uint64_t time : {mvhd.creationTime64, mvhd.modificationTime64}) {
    EXPECT_GE(time, before);
    EXPECT_LE(time, now());
  }
  // The 32-bit times are the low half of the 64-bit ones, so a header can be written in either
  // layout without setting them again.
  EXPECT_EQ(mvhd.creationTime32, static_cast<uint32_t>(mvhd.creationTime64));
  EXPECT_EQ(mvhd.modificationTime32, static_cast<uint32_t>(mvhd.modificationTime64));
}

TEST(TimedHeaders, TakeTheirTrackFlagsFromTheSettings) {
  // The options act together: option 8 takes 7 down to 3, and with option 7 down to 1. Option 21
  // changes nothing on its own, but with option 7 it adds 8 and gives 15.
  const std::pair<MP4AtomSettings, uint32_t> cases[] = {
      {{}, 7},
      {{.layoutOption21 = 1}, 7},
      {{.layoutOption8 = 1}, 3},
      {{.layoutOption7 = 1, .layoutOption8 = 1}, 1},
      {{.layoutOption7 = 1, .layoutOption21 = 1}, 15},
  };
  for (const auto& [settings, flags] : cases) {
    const ScopedSettings scope(settings);
    EXPECT_EQ(CMP4TrackHeaderAtom().GetFlags(), flags);
  }
}

TEST(Handler, KeepsTheStoredNameAndEndsItWithZero) {
  // The last stored byte is overwritten with 0 and the length stays as it was. A name that ended
  // with 0 is unchanged, while one that began with its length loses its last letter: 5 "Video"
  // becomes 5 "Vide" 0. An empty name gets no zero.
  const std::pair<Bytes, Bytes> cases[] = {
      {Cat(Text("VideoHandler"), U8(0)), Cat(Text("VideoHandler"), U8(0))},
      {Cat(U8(5), Text("Video")), Cat(U8(5), Text("Vide"), U8(0))},
      {{}, {}},
  };
  for (const auto& [stored, kept] : cases) {
    const auto hdlr = ReadAs<CMP4HandlerReferenceAtom>(
        FullBox("hdlr", 0, 0, Text("mhlr"), Text("vide"), Fill(12, 0xEE), stored));
    EXPECT_EQ(hdlr.status, MP4_STATUS_OK);
    EXPECT_EQ(hdlr->preDefined, "mhlr"_4cc);
    EXPECT_EQ(hdlr->handlerType, "vide"_4cc);
    EXPECT_EQ(hdlr->name, kept);
  }
}

TEST(Handler, AllocatesNoNameForASizeThatLies) {
  // The fields before the name end at 12 + 4 + 4 + 12 = 32, so a size of 31 is one byte short of
  // them. The other size promises a name of almost 4 GB, which must not be allocated before the
  // data prove to be there.
  const std::pair<uint32_t, Status> cases[] = {{31, MP4_STATUS_BOX_OVERRUN},
                                               {0xFFFFFFFF, MP4_STATUS_END_OF_DATA}};
  for (const auto& [size, status] : cases) {
    const FailingNew heap;
    const auto hdlr = ReadAs<CMP4HandlerReferenceAtom>(WithSize(Hdlr("vide", "name"), size));
    EXPECT_EQ(hdlr.status, status);
    EXPECT_TRUE(hdlr->name.empty());
    EXPECT_LT(heap.bytesAsked, 10'000u);
  }
}

TEST(Handler, IsNamedByCodecAndSettings) {
  const auto plain = [](std::string_view type, std::string_view name) {
    return Handler(type, Cat(Text(name), U8(0)));
  };
  const auto counted = [](std::string_view type, std::string_view name) {
    return Handler(type, Cat(Number(name.size(), 1), Text(name)));
  };
  // Serves as the box that SetHandler starts from and also as the expected result where it should
  // change nothing.
  const Bytes unchanged = plain("none", "old");
  const Bytes alias = plain("alis", "Alias Data Handler");
  const Bytes subtitles = plain("subt", "");
  const Bytes timecode = plain("tmcd", "Velmora Time Code Media Handler");
  const Bytes required = plain("cfmd", "Required Metadata");
  const Bytes optional = plain("cfmd", "Optional Metadata");

  const struct {
    std::vector<std::string_view> codecs;
    Bytes standard;
    Bytes withOption7;
    Bytes withOption3Or6;
    // Tells the "cfmd" rows apart: 0 names required metadata, 1 optional, and 2 sets the type but
    // leaves the old name.
    uint32_t variant = 0;
  } cases[] = {
      {{"avc ", "ai5p", "h263", "h264", "jp2c", "mp4 ", "mpg2"},
       plain("vide", "Velmora MP4 Video Media Handler"),
       counted("vide", "Velmora Video Media Handler"),
       plain("vide", "Video Media Handler")},
      {{"aac ", "ac-3", "amr ", "dtsc", "dtse", "dtsh", "dtsl", "ec-3", "mp3 ", "sowt", "twos"},
       plain("soun", "Velmora MP4 Sound Media Handler"),
       counted("soun", "Velmora MP4 Sound Media Handler"),
       plain("soun", "Sound Media Handler")},
      {{"sdsm"},
       plain("sdsm", "Velmora MP4 BIFS Handler"),
       counted("sdsm", "Velmora MP4 BIFS Handler"),
       plain("sdsm", "BIFS Media Handler")},
      {{"bifs"}, unchanged, unchanged, plain("sdsm", "BIFS Media Handler")},
      {{"odsm"},
       plain("odsm", "Velmora MP4 OD Handler"),
       counted("odsm", "Velmora MP4 OD Handler"),
       plain("odsm", "OD Media Handler")},
      {{"meta"}, unchanged, unchanged, plain("meta", "NRT Metadata Handler")},
      {{"cfmd"}, required, required, unchanged},
      {{"cfmd"}, optional, optional, unchanged, 1},
      {{"cfmd"}, plain("cfmd", "old"), plain("cfmd", "old"), unchanged, 2},
      {{"alis"}, alias, alias, alias},
      {{"subt"}, subtitles, subtitles, subtitles},
      {{"tmcd"}, timecode, timecode, timecode},
      {{"xyz ", "vide", "soun"}, unchanged, unchanged, unchanged},
  };
  for (const auto& row : cases) {
    for (const std::string_view codec : row.codecs) {
      SCOPED_TRACE(codec);
      // Reads a fresh atom for each run, so no handler carries over from the one before. The
      // settings stay in force until the box has been written.
      const auto writtenUnder = [&](const MP4AtomSettings& settings) {
        const ScopedSettings scope(settings);
        const auto hdlr = ReadAs<CMP4HandlerReferenceAtom>(unchanged);
        FourCC code = 0;
        CMP4BaseAtom::TextToFourCC(Text(codec).data(), &code);
        // A codec without a handler of its own is no error: the call succeeds and leaves the box
        // as it was.
        EXPECT_EQ(hdlr->SetHandler(code, row.variant), MP4_STATUS_OK);
        return Written(*hdlr);
      };
      EXPECT_EQ(writtenUnder({}), row.standard);
      EXPECT_EQ(writtenUnder({.layoutOption7 = 1}), row.withOption7);
      EXPECT_EQ(writtenUnder({.layoutOption3 = 1}), row.withOption3Or6);
      // Option 6 prevails over option 7: with both set, the name ends with a zero and has no
      // length in front.
      EXPECT_EQ(writtenUnder({.layoutOption6 = 1, .layoutOption7 = 1}), row.withOption3Or6);
    }
  }
}

TEST(Handler, HasNoNameWhenThereIsNoMemoryForTheNewOne) {
  CMP4HandlerReferenceAtom hdlr;
  hdlr.name = Text("old");
  // Makes the first allocation from here on fail. It comes after the old name is stored, so that
  // the failure falls in SetHandler.
  const FailingNew heap(1);
  EXPECT_EQ(hdlr.SetHandler("avc "_4cc, 0), MP4_STATUS_NO_MEMORY);
  // The old name must not survive the failure.
  EXPECT_TRUE(hdlr.name.empty());
}

TEST(MediaInformationHeader, HasTheFieldsOfItsType) {
  const std::pair<std::string_view, uint32_t> cases[] = {
      {"vmhd", 8}, {"smhd", 4}, {"sthd", 0}, {"nmhd", 0}};
  for (const auto& [type, fieldsSize] : cases) {
    SCOPED_TRACE(type);
    const Bytes bytes = FullBox(type, 0, 1, Zeros(fieldsSize));
    const auto header = ReadAs<CMP4MediaInformationHeaderAtom>(bytes);
    EXPECT_EQ(header.status, MP4_STATUS_OK);
    EXPECT_EQ(header->graphicMediaHeader, nullptr);
    // One byte less than the fields need: 19 for 'vmhd' where 20 are used, and 11 for 'sthd',
    // which is less than its version and flags take.
    EXPECT_EQ(ReadAs<CMP4MediaInformationHeaderAtom>(WithSize(bytes, 11 + fieldsSize)).status,
              MP4_STATUS_BOX_OVERRUN);

    CMP4MediaInformationHeaderAtom built;
    EXPECT_EQ(built.GetType(), "vmhd"_4cc);
    // A new atom is a 'vmhd'. Changing its type also changes which fields are written, while the
    // flags stay at 1.
    built.SetType(header->GetType());
    EXPECT_EQ(Written(built), bytes);
  }
}

}  // namespace
}  // namespace test
