/*
 * Reads timecode and base media headers from boxes made by hand and from a real clip, and writes
 * some to compare their bytes. Gmin() and Tcmi() build the boxes that the reading tests share.
 * Besides status and fields, the tests compare the stream's position with GetSize(), since a
 * reader that stops short or runs over would look for the next box in the wrong place.
 */
#include <algorithm>

#include "mp4box/headers/media_information_header_atom.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/clips.h"

namespace test {
namespace {

using testing::ElementsAre;

Bytes Gmin() { return FullBox("gmin", 0, 0, Hex("0001 0002 0003 0004 0005 0000")); }

// The length byte is given apart from the name, so that the two can disagree. `reserved` shifts
// all that follows it.
Bytes Tcmi(const Bytes& reserved, size_t nameLength, std::string_view name) {
  return FullBox("tcmi", 0, 0, Hex("0001 0002 0003"), reserved, Hex("11 12 13 14 15 16"),
                 Hex("21 22 23 24 25 26"), Number(nameLength, 1), Text(name));
}

TEST(Timecode, FindsColoursAndFontWithOrWithoutTheReservedField) {
  const std::string longest(255, 'x');
  // The last name has six bytes but a length byte of 5, and gives way to the default just as an
  // empty one does. The colours must be found even then.
  const std::pair<Bytes, std::string> cases[] = {
      {Tcmi({}, 6, "Geneva"), "Geneva"},
      {Tcmi(Zeros(2), 6, "Geneva"), "Geneva"},
      {Tcmi(Zeros(2), 255, longest), longest},
      {Tcmi({}, 0, ""), "Lucida Grande"},
      {Tcmi(Zeros(2), 5, "Geneva"), "Lucida Grande"},
  };
  for (const auto& [bytes, fontName] : cases) {
    SCOPED_TRACE(bytes.size());
    const auto tmcd = ReadAs<CTimecodeSampleDescription>(Box("tmcd", bytes, Box("free")));
    EXPECT_EQ(tmcd.status, MP4_STATUS_OK);
    EXPECT_EQ(tmcd.position, tmcd->GetSize());
    const CTimecodeMediaInformationAtom& tcmi = tmcd->timecodeInfo;
    EXPECT_THAT((std::array{tcmi.textFont, tcmi.textFace, tcmi.textSize}), ElementsAre(1, 2, 3));
    EXPECT_THAT(tcmi.textColor, ElementsAre(0x11, 0x12, 0x13, 0x14, 0x15, 0x16));
    EXPECT_THAT(tcmi.backgroundColor, ElementsAre(0x21, 0x22, 0x23, 0x24, 0x25, 0x26));
    EXPECT_EQ(tcmi.fontName, fontName);
  }
}

TEST(Timecode, WritesNoFontNameLongerThanItsLengthByteCanCount) {
  CTimecodeSampleDescription tmcd;
  tmcd.timecodeInfo.fontName.assign(255, 'x');
  // The length byte is at 40, after 8 bytes of tmcd header, 12 of tcmi header, 6 for font, face
  // and size, 2 reserved and 12 for the two colours.
  EXPECT_EQ(Slice(Written(tmcd), 40), Cat(U8(255), Fill(255, 'x')));
  tmcd.timecodeInfo.fontName += 'x';
  EXPECT_EQ(TryWrite(tmcd).status, MP4_STATUS_INVALID_ARGUMENT);
}

TEST(BaseMediaHeader, IsWrittenWithOneHeaderAroundItsChildren) {
  CMP4MediaInformationHeaderAtom gmhd;
  gmhd.SetType("gmhd"_4cc);
  // Without a graphicMediaHeader this is a full box with flags of 1. With one it is a plain box,
  // whose first child follows the type directly.
  EXPECT_EQ(Written(gmhd), FullBox("gmhd", 0, 1));

  gmhd.graphicMediaHeader = std::make_unique<CGraphicMediaHeader>();
  ASSERT_EQ(gmhd.graphicMediaHeader->CreateGraphicInfoHeader(), MP4_STATUS_OK);
  ASSERT_EQ(gmhd.graphicMediaHeader->CreateTimecodeDescription(), MP4_STATUS_OK);
  EXPECT_EQ(Written(gmhd),
            Box("gmhd", FullBox("gmin", 0, 0, Hex("0040 8000 8000 8000 0000 0000")),
                Box("tmcd", FullBox("tcmi", 0, 0, Hex("000C 0000 000C 0000"), Zeros(6),
                                    Hex("FFFF 0000 0000"), U8(13), Text("Lucida Grande")))));
}

TEST(BaseMediaHeader, ReadsOnAfterATimecodeBoxTooSmallForAChild) {
  // Four bytes cannot hold even the 8-byte header of a child. The reader must step over them to
  // find gmin.
  const auto gmhd =
      ReadAs<CMP4MediaInformationHeaderAtom>(LargeBox("gmhd", Box("tmcd", Zeros(4)), Gmin()));
  EXPECT_EQ(gmhd.status, MP4_STATUS_OK);
  EXPECT_EQ(gmhd->GetBytesRead(), gmhd->GetSize());
  EXPECT_EQ(gmhd.position, gmhd->GetSize());
  ASSERT_NE(gmhd->graphicMediaHeader->FindChild("gmin"_4cc), nullptr);
  EXPECT_EQ(Written(*gmhd->graphicMediaHeader->FindChild("gmin"_4cc)), Gmin());
}

TEST(BaseMediaHeader, ReportsTheEndOfTheDataWhereverItComes) {
  const Bytes bytes = Box("gmhd", Gmin(), Box("tmcd", Tcmi(Zeros(2), 6, "Geneva")));
  // The first cut leaves just the header of gmhd. As that still claims the full size, every
  // shorter length is an end of data, whether it falls between children or inside a field.
  for (size_t size = 8; size < bytes.size(); ++size) {
    EXPECT_EQ(ReadAs<CMP4MediaInformationHeaderAtom>(Slice(bytes, 0, size)).status,
              MP4_STATUS_END_OF_DATA)
        << size;
  }
}

TEST(BaseMediaHeader, OfARealTimecodeTrackIsRead) {
  const Bytes file = LoadClip("timecode.mov").bytes;
  const auto type = std::ranges::search(file, Text("gmhd"));
  ASSERT_FALSE(type.empty());
  // The size field is the four bytes before the type. The data runs on to the end of the file, so
  // the position shows that reading stops where the atom does.
  const auto gmhd = ReadAs<CMP4MediaInformationHeaderAtom>(Bytes(type.begin() - 4, file.end()));
  EXPECT_EQ(gmhd.status, MP4_STATUS_OK);
  EXPECT_EQ(gmhd.position, gmhd->GetSize());
  EXPECT_NE(gmhd->graphicMediaHeader->FindChild("gmin"_4cc), nullptr);
  EXPECT_NE(gmhd->graphicMediaHeader->FindChild("tmcd"_4cc), nullptr);
}

TEST(BaseMediaInformation, CanReadItsOwnHeader) {
  const Bytes bytes = Gmin();
  CMP4BaseStream stream;
  ASSERT_EQ(stream.OpenMemoryCopy(bytes.data(), bytes.size()), MP4_STATUS_OK);
  CGraphicMediaInfoHeader gmin;
  // The stream starts at the size and type, which this call has to read before the fields.
  EXPECT_EQ(gmin.ReadWithHeader(&stream), MP4_STATUS_OK);
  EXPECT_EQ(gmin.graphicsMode, 1);
  EXPECT_THAT(gmin.opColor, ElementsAre(2, 3, 4));
  EXPECT_EQ(gmin.balance, 5);
}

}  // namespace
}  // namespace test
