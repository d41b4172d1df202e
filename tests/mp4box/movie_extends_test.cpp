/*
 * Feeds hand-built 'mvex' boxes to CMovieExtendsAtom through ReadAs and checks the children, the
 * status and the final stream position. Writing is checked the other way round, by comparing the
 * bytes of created children with a box built by hand.
 */
#include "mp4box/fragments/movie_extends_atom.h"
#include "tests/mp4box/box_io.h"

namespace test {
namespace {

TEST(MovieExtends, KeepsItsChildrenInOrderWhateverTheyLeaveUnread) {
  // The spare zeros make both children longer than their fields, so 'trex' is found only if the
  // reader skips to the end of 'mehd'. 'free' is not kept, hence two children.
  const auto mvex = ReadAs<CMovieExtendsAtom>(
      Box("mvex", FullBox("mehd", 1, 0, U64(0x1'0000'0000), Zeros(5)), Box("free", Zeros(3)),
          FullBox("trex", 0, 0, Words({7, 2, 1000, 300, 0x10000}), Zeros(1))));
  ASSERT_EQ(mvex.status, MP4_STATUS_OK);
  ASSERT_EQ(mvex->childList.size(), 2u);
  EXPECT_EQ(mvex.position, mvex->GetSize());

  const auto& mehd = dynamic_cast<CMovieExtendsHeaderAtom&>(*mvex->childList[0]);
  const auto& trex = dynamic_cast<CTrackExtendsAtom&>(*mvex->childList[1]);
  EXPECT_EQ(mehd.fragmentDuration, 0x1'0000'0000u);
  EXPECT_EQ(trex.GetTrackID(), 7u);
  EXPECT_EQ(trex.GetDefaultSampleDescriptionIndex(), 2u);
  EXPECT_EQ(trex.GetDefaultSampleDuration(), 1000u);
  EXPECT_EQ(trex.GetDefaultSampleSize(), 300u);
  EXPECT_EQ(trex.GetDefaultSampleFlags(), 0x10000u);
}

TEST(MovieExtends, FailsOnAChildTooSmallForItsFields) {
  // Version 1 of 'mehd' needs eight bytes and has four; 'trex' needs 20 and has 16. The 'free' box
  // behind them holds bytes that must not be borrowed.
  for (const Bytes& child : {FullBox("mehd", 1, 0, U32(1)), FullBox("trex", 0, 0, Zeros(16))}) {
    const auto mvex = ReadAs<CMovieExtendsAtom>(Box("mvex", child, Box("free")));
    EXPECT_EQ(mvex.status, MP4_STATUS_BOX_OVERRUN);
    EXPECT_TRUE(mvex->childList.empty());
  }
}

TEST(MovieExtends, WritesDefaultChildren) {
  CMovieExtendsAtom mvex;
  ASSERT_EQ(mvex.CreateMovieExtendsHeader(), MP4_STATUS_OK);
  ASSERT_EQ(mvex.CreateTrackExtends(), MP4_STATUS_OK);
  EXPECT_EQ(Written(mvex), Box("mvex", FullBox("mehd", 0, 0, U32(0)),
                               FullBox("trex", 0, 0, Words({0, 1, 0, 0, 0}))));
}

}  // namespace
}  // namespace test
