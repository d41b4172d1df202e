// The rules that all containers share, shown on a track and its children.
#include "mp4box/movie/track_atom.h"
#include "mp4box/opaque_atoms.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

// An unknown child is passed over by its size. If that leads past the parent, the parent simply
// ends; if the data stop before the parent's end, the status is END_OF_DATA.
TEST(Container, KeepsWhatItKnowsAndSaysHowItsReadEnded) {
  const Bytes tkhd = Tkhd();
  // The trak header fills bytes 0 to 7, the edts 8 to 15, and the tkhd starts at 16. A cut at 20
  // therefore falls in the header of the tkhd, and a cut at 40 leaves 16 bytes of its body.
  const Bytes whole = Box("trak", Box("edts"), tkhd);
  const struct {
    const char* name;
    Bytes bytes;
    Status status;
    // Children kept, in order, even after an error. A tkhd cut off by the end of the data stays,
    // while one whose size is too small for its fields is dropped and ends the reading before the
    // tref.
    std::vector<std::string> children;
  } kCases[] = {
      {"empty, before another box", Cat(Box("trak"), tkhd), MP4_STATUS_OK, {}},
      {"unknown child", Box("trak", Box("free", Zeros(8)), tkhd), MP4_STATUS_OK, {"tkhd"}},
      {"64-bit sizes", LargeBox("trak", LargeBox("edts"), tkhd), MP4_STATUS_OK, {"edts", "tkhd"}},
      {"child to the end", Box("trak", WithSize(tkhd, 0)), MP4_STATUS_OK, {"tkhd"}},
      {"cut in a header", Slice(whole, 0, 20), MP4_STATUS_END_OF_DATA, {"edts"}},
      {"cut in a child", Slice(whole, 0, 40), MP4_STATUS_END_OF_DATA, {"edts", "tkhd"}},
      {"cut in an unknown child",
       WithSize(Box("trak", WithSize(Box("free"), 100)), 200),
       MP4_STATUS_END_OF_DATA,
       {}},
      {"unknown child past its end", Box("trak", WithSize(Box("free"), 100)), MP4_STATUS_OK, {}},
      {"child past its end",
       Box("trak", Box("edts"), WithSize(tkhd, static_cast<uint32_t>(tkhd.size() + 4))),
       MP4_STATUS_OK,
       {"edts", "tkhd"}},
      {"child too small",
       Box("trak", Box("edts"), WithSize(tkhd, 20), Box("tref")),
       MP4_STATUS_BOX_OVERRUN,
       {"edts"}},
      {"unknown child smaller than a header",
       Box("trak", WithSize(Box("free"), 4), tkhd),
       MP4_STATUS_OK,
       {"tkhd"}},
      {"size that would wrap the count",
       Box("trak", U32(1), Text("free"), U64(UINT64_MAX), tkhd),
       MP4_STATUS_OK,
       {}},
      {"header that fails",
       Box("trak", U32(1), Text("free"), U64(0)),
       MP4_STATUS_UNSUPPORTED_OPERATION,
       {}},
  };
  for (const auto& c : kCases) {
    const auto trak = ReadAs<CMP4TrackAtom>(c.bytes);
    EXPECT_EQ(trak.status, c.status) << c.name;
    EXPECT_EQ(ChildTypes(*trak), c.children) << c.name;
    // The typed pointer has to agree with the list of children, so both are null where no tkhd was
    // kept.
    EXPECT_EQ(trak->tkhd, trak->FindChild("tkhd"_4cc)) << c.name;
  }
}

// A child that claims to run past the end of its parent, or bytes too few for a header, end the
// parent where it says, so that what follows it is read where it lies.
TEST(Container, EndsWhereItSaysWhateverItsChildrenClaim) {
  // Placed behind the trak: if the trak read beyond its own end, this box would turn up among its
  // children.
  const Bytes tkhd = Tkhd();
  const struct {
    const char* name;
    Bytes trak;
    std::vector<std::string> children;
  } kCases[] = {
      {"child past its end", Box("trak", WithSize(Box("edts"), 12)), {"edts"}},
      {"child to the end of the data", Box("trak", WithSize(Box("edts"), 0)), {"edts"}},
      {"child of 64 bits past its end",
       Box("trak", Box("edts"), U32(1), Text("free"), U64(24), Zeros(4)),
       {"edts"}},
      {"bytes too few for a header", Box("trak", Box("edts"), Zeros(7)), {"edts"}},
  };
  for (const auto& c : kCases) {
    const auto read = ReadAs<CMP4TrackAtom>(Cat(c.trak, tkhd));
    EXPECT_EQ(read.status, MP4_STATUS_OK) << c.name;
    EXPECT_EQ(ChildTypes(*read), c.children) << c.name;
    EXPECT_EQ(read.position, c.trak.size()) << c.name;
  }
}

TEST(Container, SkipsAnUnknownChildOfMoreThanFourGiB) {
  // The low 32 bits are 0x10, the size of a bare 64-bit header, so a size cut to 32 bits would
  // make the child look empty and end the skip 4 GiB too early.
  constexpr uint64_t kChildSize = 0x1'0000'0010;
  // The bytes given are just the two headers, 32 in all. The second argument states a larger file
  // size, so the skip must succeed without reading the payload.
  const auto trak = ReadAs<CMP4TrackAtom>(
      Cat(U32(1), Text("trak"), U64(16 + kChildSize), U32(1), Text("free"), U64(kChildSize)),
      2 * kChildSize);
  EXPECT_EQ(trak.status, MP4_STATUS_OK);
  EXPECT_EQ(trak.position, 16 + kChildSize);
}

// The old child is removed and the new one goes to the end of the list, hence edts before tkhd.
TEST(Container, LetsALaterChildReplaceAnEarlierOneEvenIfItFails) {
  const Bytes first = Cat(Tkhd({.trackId = 1}), Box("edts"));
  const auto replaced = ReadAs<CMP4TrackAtom>(Box("trak", first, Tkhd({.trackId = 2})));
  EXPECT_THAT(ChildTypes(*replaced), testing::ElementsAre("edts", "tkhd"));
  EXPECT_EQ(replaced->GetTrackID(), 2);

  // An empty tkhd fails to read, but by then the first one is gone too. The pointer must be null
  // and not refer to the removed child.
  const auto failed = ReadAs<CMP4TrackAtom>(Box("trak", first, Box("tkhd")));
  EXPECT_THAT(ChildTypes(*failed), testing::ElementsAre("edts"));
  EXPECT_EQ(failed->tkhd, nullptr);
}

TEST(Container, WritesItsChildrenInEitherFormOfSize) {
  CMP4EditAtom edts;
  ASSERT_EQ(edts.Init(), MP4_STATUS_OK);
  EXPECT_EQ(Written(edts), Box("edts", Elst({})));
  // The header grows from 8 to 16 bytes, while the elst inside keeps its own form.
  edts.MakeLarge();
  EXPECT_EQ(Written(edts), LargeBox("edts", Elst({})));
}

TEST(Container, FailsToWriteWithoutRoomForItsHeader) {
  CMP4TrackReferenceAtom tref;
  // One byte less than the 8 that the header needs.
  EXPECT_EQ(TryWrite(tref, 7).status, MP4_STATUS_IO_ERROR);
}

TEST(Container, FailsToWriteWhenAChildDoes) {
  CMP4EditAtom edts;
  ASSERT_EQ(edts.Init(), MP4_STATUS_OK);
  // The count now promises an entry that was never added, so the elst fails and the edts must pass
  // that on.
  edts.elst->entryCount = 1;
  EXPECT_EQ(TryWrite(edts).status, MP4_STATUS_WRITE_SIZE_MISMATCH);
}

TEST(Container, FailsToWriteWhenAChildWritesLessThanItsSize) {
  auto unknown = std::make_unique<CMP4UnknownAtom>(CMP4BaseAtom("what"_4cc));
  auto mdat = std::make_unique<CMP4MediaDataAtom>(CMP4BaseAtom("mdat"_4cc));
  mdat->chunks = {Text("ab")};
  // Promises three bytes where the chunks hold two. The parent has to notice the shortfall, or the
  // boxes behind would be found at the wrong place.
  mdat->SetDataSize(3, /*large=*/false);
  std::unique_ptr<CMP4BaseAtom> children[] = {std::move(unknown), std::move(mdat)};
  for (auto& child : children) {
    CMP4EditAtom edts;
    ASSERT_EQ(edts.AppendChild(std::move(child)), MP4_STATUS_OK);
    EXPECT_EQ(TryWrite(edts).status, MP4_STATUS_WRITE_SIZE_MISMATCH);
  }
}

TEST(Container, NeedsTheLargeFormWhenItsChildrenOutgrowTheSizeField) {
  // Init is not called here, since it would add an elst and change the sum below.
  CMP4EditAtom edts;
  auto padding = std::make_unique<CMP4FreeSpaceAtom>(CMP4BaseAtom("free"_4cc));
  // With its 8-byte header the child comes to exactly UINT32_MAX, the most its own size field can
  // hold. The parent's 8 bytes push the total over that limit, and the 16 of the large form give
  // UINT32_MAX + 16.
  padding->SetDataSize(UINT32_MAX - 8, /*large=*/false);
  ASSERT_EQ(edts.AppendChild(std::move(padding)), MP4_STATUS_OK);
  EXPECT_EQ(edts.ComputeSize(), MP4_STATUS_WRITE_SIZE_MISMATCH);
  edts.MakeLarge();
  EXPECT_EQ(edts.ComputeSize(), MP4_STATUS_OK);
  EXPECT_EQ(edts.GetSize(), uint64_t{UINT32_MAX} + 16);
}

}  // namespace
}  // namespace test
