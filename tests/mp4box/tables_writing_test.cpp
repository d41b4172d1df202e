/*
 * Fills in the fields of sample table atoms, writes them out and compares the bytes with boxes
 * built by hand. Lists and their counts are set separately, so the tests can let them disagree and
 * show which of the two a table goes by. Some tests write one atom several times, and each step
 * then builds on the fields that the one before has left.
 */
#include "mp4box/tables/chunk_offset_atom.h"
#include "mp4box/tables/sample_size_atom.h"
#include "mp4box/tables/sample_to_chunk_atom.h"
#include "mp4box/tables/sync_sample_atom.h"
#include "mp4box/tables/time_to_sample_atom.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

TEST(TableWriting, TimeToSampleWritesAndAnswersItsEntries) {
  CMP4TimeToSampleAtom stts;
  EXPECT_EQ(Written(stts), FullBox("stts", 0, 0, U32(0)));
  stts.writerEntries = {{2, 10}, {3, 20}};
  EXPECT_EQ(Written(stts), FullBox("stts", 0, 0, Words({2, 2, 10, 3, 20})));

  uint32_t samples = 0;
  // Entries are numbered from 1, so number 2 is {3, 20}: three samples that last 20 each.
  EXPECT_EQ(stts.GetNextDuration(2, &samples), 20u);
  EXPECT_EQ(samples, 3u);
  // 0 and 3 lie on either side of the two entries. `samples` is still 3 from the call above, so a
  // miss has to reset it.
  for (const uint32_t outside : {0u, 3u}) {
    EXPECT_EQ(stts.GetNextDuration(outside, &samples), 0u);
    EXPECT_EQ(samples, 0u);
  }
}

TEST(TableWriting, CompositionOffsetsAreRoundedToTheNearestTick) {
  CMP4CompositionTimeToSampleAtom ctts;
  ctts.timescale = 25;
  // At 25 ticks a second 400'000 is one tick, so the source counts 10,000,000 to the second.
  // 333'333 is 0.83 ticks and becomes 1, 150'000 is 0.375 and becomes 0. Runs are formed before
  // rounding: the last two offsets both end as 0 but stay separate, which makes seven entries.
  ctts.offsetSource = {400'000, 400'000, 0, -400'000, 333'333, -333'333, 150'000, -150'000};
  ctts.entryCount = 7;
  EXPECT_EQ(Written(ctts), Ctts({{2, 1}, {1, 0}, {1, -1}, {1, 1}, {1, -1}, {1, 0}, {1, 0}}));
}

TEST(TableWriting, CompositionOffsetsCorrectAWrongCountForTheNextWrite) {
  for (const uint32_t guess : {2u, 4u}) {
    CMP4CompositionTimeToSampleAtom ctts;
    ctts.timescale = 25;
    ctts.offsetSource = {400'000, 0, 0, 800'000};
    // The offsets form three runs, so 2 is one too few and 4 one too many. The failed write leaves
    // the right count behind for the second.
    ctts.entryCount = guess;
    const WriteResult first = TryWrite(ctts);
    EXPECT_EQ(first.status, MP4_STATUS_WRITE_SIZE_MISMATCH);
    EXPECT_LE(first.bytes.size(), ctts.GetSize());
    EXPECT_EQ(Written(ctts), Ctts({{1, 1}, {2, 0}, {1, 2}}));
  }
}

TEST(TableWriting, CompositionOffsetsAreNotBuiltForASingleEntry) {
  CMP4CompositionTimeToSampleAtom ctts;
  ctts.timescale = 25;
  ctts.offsetSource = {400'000};
  ctts.entryCount = 1;
  EXPECT_EQ(Written(ctts), Ctts({{0, 0}}));
}

TEST(TableWriting, SampleSizesAreListedOnlyWithoutACommonOne) {
  CMP4SampleSizeAtom stsz;
  stsz.writerSizes = {10, 20, 30};
  stsz.sampleCount = 2;
  EXPECT_EQ(Written(stsz), Stsz({10, 20}));
  stsz.sampleCount = 4;
  EXPECT_EQ(TryWrite(stsz).status, MP4_STATUS_WRITE_SIZE_MISMATCH);
  // A common size makes the list needless, so its missing fourth size no longer matters.
  // unitSizeMode then puts 1 in place of the 7.
  stsz.sampleSize = 7;
  EXPECT_EQ(Written(stsz), ConstantStsz(7, 4));
  stsz.unitSizeMode = true;
  EXPECT_EQ(Written(stsz), ConstantStsz(1, 4));
}

TEST(TableWriting, ChunkRunsMustMatchTheirCount) {
  CMP4SampleToChunkAtom stsc;
  stsc.runs = {{1, 10, 1}, {5, 8, 2}};
  for (const uint32_t wrong : {1u, 3u}) {
    stsc.entryCount = wrong;
    EXPECT_EQ(TryWrite(stsc).status, MP4_STATUS_INVALID_DATA);
  }
  stsc.entryCount = 2;
  EXPECT_EQ(Written(stsc), Stsc({{1, 10, 1}, {5, 8, 2}}));
}

TEST(TableWriting, ChunkOffsetsAreNeverCutToFit) {
  CMP4ChunkOffsetAtom stco;
  stco.writerOffsets = {0xFFFF'FFFF, 0x1'0000'0000};
  stco.entryCount = 1;
  EXPECT_EQ(Written(stco), Stco({0xFFFF'FFFF}));
  // The missing third offset is not what fails, as co64 writes it as 0 below. The second one needs
  // 33 bits, which stco cannot hold.
  stco.entryCount = 3;
  EXPECT_EQ(TryWrite(stco).status, MP4_STATUS_INVALID_DATA);
  stco.SetType("co64"_4cc);
  EXPECT_EQ(Written(stco), Co64({0xFFFF'FFFF, 0x1'0000'0000, 0}));
}

TEST(TableWriting, SyncSamplesAreLeftOutUntilTheyHaveACount) {
  CMP4SyncSampleAtom stss;
  CMP4PartialSyncSampleAtom stps;
  stss.writerEntries = stps.writerEntries = {1, 31};
  EXPECT_EQ(Written(stss), Bytes());
  // The count only decides whether the box is written. With 1 set, both entries still go out.
  stss.entryCount = stps.entryCount = 1;
  EXPECT_EQ(Written(stss), Stss({1, 31}));
  EXPECT_EQ(Written(stps), Stps({1, 31}));
}

TEST(TableWriting, DependencyBytesAreCountedOnlyInThePlainLayout) {
  CMP4PicTypeAtom sdtp;
  sdtp.writerBytes = Hex("20 10");
  EXPECT_EQ(Written(sdtp), Bytes());
  sdtp.count = 3;
  EXPECT_EQ(TryWrite(sdtp).status, MP4_STATUS_WRITE_SIZE_MISMATCH);

  // The number written is that of the bytes, 2, and not the count of 1. A layoutOption32 of 0x100
  // keeps that number in front, while 1 drops it.
  const std::pair<MP4AtomSettings, const char*> layouts[] = {
      {{}, "00000002 20 10"},          {{.layoutOption32 = 0x100}, "00000002 20 10"},
      {{.layoutOption6 = 1}, "20 10"}, {{.layoutOption7 = 1}, "20 10"},
      {{.layoutOption9 = 1}, "20 10"}, {{.layoutOption32 = 1}, "20 10"},
  };
  for (const auto& [settings, body] : layouts) {
    const ScopedSettings scope(settings);
    sdtp.count = 1;
    EXPECT_EQ(Written(sdtp), FullBox("sdtp", 0, 0, Hex(body)));
  }
}

}  // namespace
}  // namespace test
