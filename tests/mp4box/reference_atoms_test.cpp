/*
 * Covers the small boxes that refer to other things: file brands, edit lists, data references, the
 * object descriptor and track references. Each is read from hand-built bytes, checked field by
 * field and, where that is supported, written again and compared. Much of the attention goes to
 * sizes and counts that disagree with the bytes present, where the tests fix the status, the
 * stream position and how much is kept.
 */
#include "mp4box/headers/data_reference_atom.h"
#include "mp4box/headers/edit_list_atom.h"
#include "mp4box/headers/file_type_atom.h"
#include "mp4box/headers/object_descriptor_atom.h"
#include "mp4box/headers/track_reference_type_atom.h"
#include "mp4box/movie/track_atom.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

using testing::ElementsAre;

// The argument is built before `heap` starts to count, so the limit applies to the reading alone.
template <typename Atom>
void ExpectCheapEndOfData(const Bytes& bytes) {
  const FailingNew heap;
  EXPECT_EQ(ReadAs<Atom>(bytes).status, MP4_STATUS_END_OF_DATA);
  EXPECT_LT(heap.bytesAsked, 10'000u);
}

TEST(ReferenceBoxes, CostNoMoreThanTheBytesThatAreThere) {
  // A size field of 1 means that a 64-bit size follows. UINT64_MAX - 3 is so close to the top that
  // adding a mere 4 wraps to 0, which an end computed as position plus size must withstand.
  const auto endless = [](std::string_view type, const Bytes& body) {
    return Cat(U32(1), Text(type), U64(UINT64_MAX - 3), body);
  };
  const Bytes countless = Words({0, 0xFFFFFFFF});
  ExpectCheapEndOfData<CMP4FileTypeAtom>(endless("ftyp", Zeros(16)));
  ExpectCheapEndOfData<CMP4EditListAtom>(endless("elst", Cat(countless, Zeros(30))));
  ExpectCheapEndOfData<CMP4DataReferenceAtom>(
      endless("dref", Cat(countless, FullBox("url ", 0, 1))));
  ExpectCheapEndOfData<CMP4DEAtom>(endless("url ", Zeros(16)));
  ExpectCheapEndOfData<CMP4ObjectDescriptorAtom>(endless("iods", Zeros(16)));
  ExpectCheapEndOfData<CMP4TrackReferenceTypeAtom>(endless("sync", Zeros(16)));
}

TEST(FileType, ReadsPastTheCompatibleBrandsAndWritesThem) {
  // The brands take 14 bytes, three whole ones and two left over. All are consumed, 8 + 8 + 14 =
  // 30, but none is kept, so the box written below lists just the brands added by hand.
  const auto ftyp =
      ReadAs<CMP4FileTypeAtom>(Box("ftyp", Text("isom"), U32(0x200), Text("isomiso2mp41??")));
  EXPECT_EQ(ftyp.status, MP4_STATUS_OK);
  EXPECT_EQ(ftyp.position, 30u);
  EXPECT_EQ(ftyp->majorBrand, "isom"_4cc);
  EXPECT_EQ(ftyp->minorVersion, 0x200u);
  EXPECT_EQ(ftyp->GetCompatibleBrandCount(), 0u);

  ftyp->SetMajorBrand("mp42"_4cc);
  ftyp->SetMinorVersion(1);
  ftyp->AddCompatibleBrand("mp42"_4cc);
  ftyp->AddCompatibleBrand("avc1"_4cc);
  EXPECT_EQ(Written(*ftyp), Box("ftyp", Text("mp42"), U32(1), Text("mp42avc1")));
}

TEST(EditList, ReadsAndWritesTheMembersOfItsVersion) {
  using Fields = std::vector<int64_t>;
  const auto fieldsOf = [](const MP4EditListEntry* edit) {
    return Fields{edit->segmentDuration32,
                  edit->mediaTime32,
                  static_cast<int64_t>(edit->segmentDuration64),
                  edit->mediaTime64,
                  edit->mediaRateInteger,
                  edit->mediaRateFraction};
  };
  // Version 0 fills the 32-bit members and version 1 the 64-bit ones; the pair that is not in use
  // stays 0.
  const struct {
    Bytes bytes;
    Fields first;
    Fields second;
  } cases[] = {
      {Elst({{40, -1}, {600, 1024, 2}}), {40, -1, 0, 0, 1, 0}, {600, 1024, 0, 0, 2, 0}},
      {Elst({{40, -1}, {5'000'000'000, 6'000'000'000, 2}}, 1),
       {0, 0, 40, -1, 1, 0},
       {0, 0, 5'000'000'000, 6'000'000'000, 2, 0}},
  };
  for (const auto& [bytes, first, second] : cases) {
    const auto elst = ReadAs<CMP4EditListAtom>(bytes);
    EXPECT_EQ(elst.status, MP4_STATUS_OK);
    ASSERT_EQ(elst->GetEntryCount(), 2u);
    EXPECT_EQ(fieldsOf(elst->GetEntry(0)), first);
    EXPECT_EQ(fieldsOf(elst->GetEntry(1)), second);
    EXPECT_EQ(elst->GetEntry(2), nullptr);
    EXPECT_EQ(Written(*elst), bytes);

    // The list holds two edits. entryCount is a separate field that must agree with it, and
    // writing fails whether it is one too low or one too high.
    for (const uint32_t wrongCount : {1u, 3u}) {
      elst->entryCount = wrongCount;
      EXPECT_EQ(TryWrite(*elst).status, MP4_STATUS_WRITE_SIZE_MISMATCH);
    }
  }
}

// A count too high, as some writers leave one, costs only the edits that are not there, and the box
// that follows is not read from. A box with room for no edit holds none.
TEST(EditList, KeepsTheWholeEditsWithinItsBoxOfACountThatRunsPastIt) {
  // An edit takes 12 bytes in version 0 and 20 in version 1, so tails of 11 and 19 are each one
  // byte short of another edit.
  const struct {
    uint8_t version;
    std::vector<Edit> edits;
    uint32_t count;
    size_t tail;  // bytes of an edit that the box cuts short
  } cases[] = {
      {0, {{600, 1024}}, 2, 0},
      {1, {{600, 1024}}, 2, 19},
      {0, {{600, 1024}}, UINT32_MAX, 11},
      {0, {}, 1, 0},
      {1, {}, UINT32_MAX, 19},
  };
  for (const auto& [version, edits, count, tail] : cases) {
    SCOPED_TRACE(testing::Message() << "version " << +version << ", count " << count);
    const Bytes intact = Elst(edits, version);
    // Bytes 0 to 11 are the box header with version and flags, bytes 12 to 15 the count that is
    // replaced, and the edits start at 16.
    Bytes box = Cat(Slice(intact, 0, 12), U32(count), Slice(intact, 16), Fill(tail, 0xFF));
    box = WithSize(box, static_cast<uint32_t>(box.size()));
    const auto elst = ReadAs<CMP4EditListAtom>(Cat(box, Elst({{40, -1}})));
    EXPECT_EQ(elst.status, MP4_STATUS_OK);
    EXPECT_EQ(elst.position, box.size());
    // entryCount keeps the number stated in the file, so it can differ from GetEntryCount, which
    // tells how many edits were really read.
    EXPECT_EQ(elst->entryCount, count);
    ASSERT_EQ(elst->GetEntryCount(), edits.size());
    if (edits.empty()) continue;
    const MP4EditListEntry& edit = *elst->GetEntry(0);
    EXPECT_EQ(version == 0 ? edit.segmentDuration32 : edit.segmentDuration64, 600u);
    EXPECT_EQ(version == 0 ? edit.mediaTime32 : edit.mediaTime64, 1024);
    EXPECT_EQ(edit.mediaRateInteger, 1);
  }
}

// Its edit box does without it, and without the list that it replaces, and reads on from where it
// ends.
TEST(EditList, TooSmallForItsCountReadsNothingPastItsEnd) {
  for (const Bytes& box : {Box("elst"), FullBox("elst", 0, 0), FullBox("elst", 0, 0, U16(1))}) {
    SCOPED_TRACE(testing::PrintToString(box));
    const auto elst = ReadAs<CMP4EditListAtom>(Cat(box, Elst({{40, -1}})));
    EXPECT_EQ(elst.status, MP4_STATUS_BOX_OVERRUN);
    EXPECT_EQ(elst.position, box.size());
    const auto edts = ReadAs<CMP4EditAtom>(Box("edts", Elst({{40, -1}}), box));
    EXPECT_EQ(edts.status, MP4_STATUS_OK);
    EXPECT_EQ(edts->elst, nullptr);
  }
}

TEST(DataReference, KeepsTheFirstTextOfEachEntryItKnows) {
  // A 'url ' with flag 1 has no text at all, which differs from an empty one. Text without a
  // closing zero ends with its box. Of the two strings in 'urn ' only the first is kept, and
  // nothing of 'alis' is.
  const struct {
    Bytes bytes;
    std::optional<std::string> location;
    std::optional<std::string> name;
  } cases[] = {
      {FullBox("url ", 0, 1), {}, {}},
      {FullBox("url ", 0, 0, Text("file.mp4"), U8(0)), "file.mp4", ""},
      {FullBox("url ", 0, 0, Text("file")), "file", ""},
      {FullBox("alis", 0, 0, Text("record")), {}, {}},
      {FullBox("urn ", 0, 0, Text("urn:a"), U8(0), Text("there"), U8(0)), {}, "urn:a"},
  };
  Bytes entries;
  for (const auto& entry : cases) entries = Cat(entries, entry.bytes);

  const auto dref = ReadAs<CMP4DataReferenceAtom>(FullBox("dref", 0, 0, U32(5), entries, Zeros(3)));
  EXPECT_EQ(dref.status, MP4_STATUS_OK);
  EXPECT_EQ(dref.position, dref->GetSize());
  ASSERT_EQ(dref->entries.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // The payload starts after 12 bytes: the eight-byte header, the version and the flags.
    EXPECT_EQ(dref->entries[i].payloadSize, cases[i].bytes.size() - 12);
    EXPECT_EQ(dref->entries[i].location, cases[i].location);
    EXPECT_EQ(dref->entries[i].name, cases[i].name);
  }

  EXPECT_EQ(Written(dref->entries[1]), cases[1].bytes);
  EXPECT_EQ(Written(dref->entries[2]), cases[2].bytes);
  // Writing has to fill the size that was read. The text of 'alis' was not kept, so its writing
  // fails, while for 'urn ' the lost second string becomes zeros: one terminator and the six bytes
  // of "there" with its own make 7.
  EXPECT_EQ(TryWrite(dref->entries[3]).status, MP4_STATUS_WRITE_SIZE_MISMATCH);
  EXPECT_EQ(Written(dref->entries[4]), FullBox("urn ", 0, 0, Text("urn:a"), Zeros(7)));
}

TEST(DataReference, FailsOnEntriesThatDoNotFit) {
  const Bytes url = FullBox("url ", 0, 1);
  // The count promises more entries than the one present, or the entry claims 8 bytes, too few for
  // its fields, or 16 where the box has 12 left. The two 'url ' boxes behind 'dref' would satisfy
  // a reader that ran on.
  for (const Bytes& content :
       {Cat(U32(0xFFFFFFFF), url), Cat(U32(1), WithSize(url, 8)), Cat(U32(1), WithSize(url, 16))}) {
    const auto dref = ReadAs<CMP4DataReferenceAtom>(Cat(FullBox("dref", 0, 0, content), url, url));
    EXPECT_EQ(dref.status, MP4_STATUS_BOX_OVERRUN);
    EXPECT_LE(dref->entries.size(), 1u);
  }
}

TEST(DataReference, IsBuiltPointingAtItsOwnFile) {
  CMP4DataReferenceAtom dref;
  EXPECT_EQ(Written(dref), FullBox("dref", 0, 0, U32(1), FullBox("url ", 0, 1)));
  // An entry put straight into the list leaves the rest of the box unaware of it, so writing
  // fails.
  dref.entries.emplace_back();
  EXPECT_EQ(TryWrite(dref).status, MP4_STATUS_WRITE_SIZE_MISMATCH);
}

TEST(ObjectDescriptor, FindsTheProfilesBehindALengthOfAnyForm) {
  // Every length byte but the last sets its high bit and adds seven bits of value, so all four
  // forms mean 7. The fourth byte ends the length even when its high bit is set.
  for (const char* length : {"07", "80 07", "80 80 80 07", "80 80 80 87"}) {
    SCOPED_TRACE(length);
    const auto iods = ReadAs<CMP4ObjectDescriptorAtom>(
        FullBox("iods", 0, 0, U8(0x10), Hex(length), Hex("00 4F 01 02 29 15 03")));
    EXPECT_EQ(iods.status, MP4_STATUS_OK);
    EXPECT_EQ(iods.position, iods->GetSize());
    // Writing uses the one-byte length. Of the five level bytes read, 01 02 29 15 03, only 29 and
    // 15 survive; the others become FF.
    EXPECT_EQ(Written(*iods), FullBox("iods", 0, 0, Hex("10 07 00 4F FF FF 29 15 FF")));
    EXPECT_EQ(iods->audioProfileLevel, 0x29);
  }
}

TEST(ObjectDescriptor, WritesSortedIdsAsLongAsItsLengthFitsOneByte) {
  CMP4ObjectDescriptorAtom iods;
  // Each ID adds six bytes, 0E 04 and four of ID, to a fixed seven: 7 + 2 x 6 = 19 = 0x13. With 20
  // IDs it is 127, the most that one length byte holds, and with 21 it would be 133. The length is
  // at offset 13, after the 12 bytes of full box header and the tag.
  iods.esIDs = {2, 1};
  EXPECT_EQ(Written(iods), FullBox("iods", 0, 0, Hex("10 13 00 4F FF FF FF FF FF"),
                                   Hex("0E 04 00 00 00 01  0E 04 00 00 00 02")));
  iods.esIDs.resize(20);
  EXPECT_EQ(Written(iods).at(13), 127);
  iods.esIDs.resize(21);
  EXPECT_EQ(TryWrite(iods).status, MP4_STATUS_INVALID_ARGUMENT);
}

TEST(TrackReferenceType, HoldsWholeIdsInFileOrder) {
  const Bytes bytes = Box("sync", Words({2, 1}));
  const auto sync = ReadAs<CMP4TrackReferenceTypeAtom>(bytes);
  EXPECT_EQ(sync.status, MP4_STATUS_OK);
  EXPECT_THAT(sync->trackIDs, ElementsAre(2, 1));
  EXPECT_EQ(Written(*sync), bytes);

  EXPECT_EQ(ReadAs<CMP4TrackReferenceTypeAtom>(Box("sync")).status, MP4_STATUS_OK);
  // A size of 10 leaves two bytes of payload, half an ID.
  EXPECT_EQ(ReadAs<CMP4TrackReferenceTypeAtom>(WithSize(bytes, 10)).status, MP4_STATUS_BOX_OVERRUN);
}

}  // namespace
}  // namespace test
