#include <numeric>
#include <string>

#include "mp4box/tables/sample_table_atom.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

ReadResult<CMP4SampleTableAtom> ReadStbl(const auto&... children) {
  auto stbl = ReadAs<CMP4SampleTableAtom>(Box("stbl", children...));
  EXPECT_EQ(stbl.status, MP4_STATUS_OK);
  return stbl;
}

std::string ChildTypes(const CMP4SampleTableAtom& stbl) {
  std::string types;
  for (const auto& child : stbl.childList) {
    char text[5];
    CMP4BaseAtom::FourCCToText(child->GetType(), text);
    types.append(types.empty() ? "" : " ").append(text);
  }
  return types;
}

using Offsets = std::vector<uint64_t>;

// One pass over the samples, up to the status that ends it.
struct Pass {
  explicit Pass(CMP4SampleTableAtom& stbl, bool noChunkOffset = false) {
    uint64_t offset = 0;
    uint64_t syncOffset = 0;
    uint32_t size = 0;
    double duration = 0;
    stbl.SetSequentialAccess(true);
    while ((end = stbl.GetNextSampleInfo(&offset, &syncOffset, &size, &duration, noChunkOffset)) ==
           MP4_STATUS_OK) {
      offsets.push_back(offset);
      syncOffsets.push_back(syncOffset);
      sizes.push_back(size);
      durations.push_back(duration);
    }
  }

  Offsets offsets;
  Offsets syncOffsets;
  std::vector<uint32_t> sizes;
  std::vector<double> durations;
  Status end = MP4_STATUS_OK;
};

TEST(SampleTable, CombinesItsTablesSampleBySample) {
  const Bytes tables = Cat(Stts({{3, 40}, {2, 50}}), Stsc({{1, 2}, {3, 1}}),
                           Stsz({10, 20, 30, 40, 50}), Co64({1000, 500, 0x1'0000'0000}));
  const Pass pass(*ReadStbl(tables));
  EXPECT_EQ(pass.offsets, (Offsets{1000, 1010, 500, 530, 0x1'0000'0000}));
  EXPECT_THAT(pass.sizes, testing::ElementsAre(10, 20, 30, 40, 50));
  EXPECT_THAT(pass.durations, testing::ElementsAre(40, 40, 40, 50, 50));
  EXPECT_EQ(pass.end, MP4_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(Pass(*ReadStbl(tables), true).offsets, (Offsets{0, 10, 0, 30, 0}));

  const auto stbl = ReadStbl(tables);
  uint64_t offset = 0;
  uint32_t samples = 0;
  stbl->GetChunkInfo(2, &offset, &samples);
  EXPECT_EQ(offset, 500u);
  EXPECT_EQ(samples, 2u);
  EXPECT_EQ(stbl->GetChunkCount(), 3u);
}

TEST(SampleTable, MakesDoWithTablesThatAreMissingOrShort) {
  const Bytes stsz = Stsz({10, 20, 30});
  const struct {
    const char* name;
    Bytes tables;
    Offsets offsets;
    Status end;
  } cases[] = {
      {"no runs", Cat(Stsc({}), stsz, Stco({100})), {100, 110, 130}, MP4_STATUS_INVALID_ARGUMENT},
      {"no runs, but a tail",
       Cat(FullBox("stsc", 0, 0, U32(0), U8(0)), stsz, Stco({100})),
       {},
       MP4_STATUS_NOT_FOUND},
      {"too few chunks", Cat(Stsc({{1, 2}}), stsz, Stco({100})), {100, 110}, MP4_STATUS_NOT_FOUND},
      {"no offsets", Cat(Stsc({{1, 2}}), stsz), {0, 10, 0}, MP4_STATUS_INVALID_ARGUMENT},
      {"no sizes", Cat(Stsc({{1, 2}}), Stco({100})), {}, MP4_STATUS_NO_MEMORY},
      {"nothing", {}, {}, MP4_STATUS_NO_MEMORY},
  };
  for (const auto& c : cases) {
    const Pass pass(*ReadStbl(c.tables));
    EXPECT_EQ(pass.offsets, c.offsets) << c.name;
    EXPECT_EQ(pass.end, c.end) << c.name;
  }
  EXPECT_EQ(ReadStbl()->GetChunkCount(), 0u);
  EXPECT_EQ(ReadStbl()->GetSamplesPerChunk(1), 0u);
}

TEST(SampleTable, NamesTheSyncSampleThatGovernsEachSample) {
  const Bytes sampleNAtOffsetN = Cat(Stsc({{1, 5}}), ConstantStsz(1, 5), Stco({1}));
  const struct {
    const char* name;
    Bytes tables;
    Offsets syncOffsets;
  } cases[] = {
      {"no list", {}, {1, 2, 3, 4, 5}},
      {"an empty list", Stss({}), {1, 2, 3, 4, 5}},
      {"a list", Stss({1, 4}), {1, 1, 1, 4, 4}},
      {"a late first", Stss({3}), {0, 0, 3, 3, 3}},
      {"partial ones only", Stps({3}), {1, 2, 3, 3, 3}},
      {"an empty list of partial ones", Stps({}), {1, 2, 3, 4, 5}},
      {"both kinds", Cat(Stss({1, 4}), Stps({2})), {1, 2, 2, 4, 4}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pass(*ReadStbl(sampleNAtOffsetN, c.tables)).syncOffsets, c.syncOffsets) << c.name;
  }
}

// Either of these would take minutes if a lookup started over for each sample.
TEST(SampleTable, PassesOverALongChunkAndALongTailInLinearTime) {
  constexpr uint32_t kSamples = 200'000;
  std::vector<uint32_t> syncSamples(kSamples / 2);
  std::iota(syncSamples.begin(), syncSamples.end(), 1);
  const Pass pass(*ReadStbl(Stsc({{1, kSamples}}), Stsz(std::vector<uint32_t>(kSamples, 1)),
                            Stco({1}), Stss(syncSamples)));
  ASSERT_EQ(pass.offsets.size(), kSamples);
  EXPECT_EQ(pass.offsets.back(), kSamples);
  EXPECT_EQ(pass.syncOffsets.back(), kSamples / 2);
}

TEST(SampleTable, KeepsTheLastTableOfEachKindAndSkipsTheRest) {
  const auto stbl = ReadStbl(Stco({1}), Ctts({{1, 1}}), FullBox("stz2", 0, 0, Zeros(8)), Co64({2}),
                             Ctts({{1, 2}}), FullBox("sdtp", 0, 0, U8(0x20)));
  EXPECT_EQ(ChildTypes(*stbl), "co64 ctts sdtp");
  EXPECT_EQ(stbl->GetChunkOffset(1), 2u);
  EXPECT_EQ(stbl->ctts->GetNextOffset(1), 2);
}

// Each damaged table is followed by one that must be read from its first byte. A count that runs
// past its box leaves a short table, a box too small for its fields none.
TEST(SampleTable, KeepsTheRowsOfATableThatWouldRunPastItsEndAndReadsOn) {
  const Bytes oneRowTooMany = FullBox("ctts", 0, 0, U32(2), Words({1, 5}));
  const auto stbl = ReadStbl(Stss({1}), FullBox("stss", 0, 0, U32(1000)), Ctts({{1, 3}}),
                             oneRowTooMany, Stts({{1, 40}}), Box("stsz"), Stco({7}));
  EXPECT_EQ(ChildTypes(*stbl), "stss ctts stts stco");
  EXPECT_TRUE(stbl->stss->defaultTable);
  EXPECT_EQ(stbl->ctts->GetNextOffset(1), 5);
  EXPECT_EQ(stbl->stsz, nullptr);
  EXPECT_EQ(stbl->GetChunkOffset(1), 7u);
}

// Only the samples and chunks of the rows that the boxes hold. Sizes that all samples share need no
// row.
TEST(SampleTable, CountsWhatItsTablesPlace) {
  const Bytes sizes = FullBox("stsz", 0, 0, U32(0), U32(4), Words({10, 20, 30}));
  const Bytes offsets = FullBox("stco", 0, 0, U32(3), Words({100, 200}));
  const auto stbl = ReadStbl(Stsc({{1, 2}}), sizes, offsets);
  EXPECT_EQ(stbl->GetSampleCount(), 3u);
  EXPECT_EQ(stbl->GetChunkCount(), 2u);
  const Pass pass(*stbl);
  EXPECT_EQ(pass.offsets, (Offsets{100, 110, 200}));
  EXPECT_EQ(pass.end, MP4_STATUS_INVALID_ARGUMENT);

  EXPECT_EQ(ReadStbl(ConstantStsz(10, 4), Co64({1, 2}))->GetSampleCount(), 4u);
  EXPECT_EQ(ReadStbl(FullBox("co64", 0, 0, U32(3), U64(1), U64(2)))->GetChunkCount(), 2u);
}

// However many samples of one size are counted, three chunks hold no more than a pass over them
// finds, even in a file too short for them, as one that is cut or still growing is. Where the runs
// do not bound them, out of order or of empty chunks, a file of 1000 bytes holds no more than 100,
// and where an 'stsc' without runs puts them all in chunk 1, at 100, no more than 90.
TEST(SampleTable, CountsNoMoreSamplesThanItsChunksOrTheFileHold) {
  constexpr uint32_t kBillions = 4'000'000'000;
  constexpr uint64_t kFileSize = 1000;
  const struct {
    std::vector<ChunkRun> runs;
    uint32_t count;
  } cases[] = {
      {{{1, 2}, {3, 1}}, 5},
      {{{1, 2}}, 6},
      {{{2, 3}}, 9},  // a lone run starts at chunk 1, whatever it says
      {{{1, 2}, {3, 1}, {7, 5}}, 5},
      {{{1, 2}, {3, 1}, {4, 0}}, 5},  // an empty run past the last chunk holds nothing
  };
  for (const auto& [runs, count] : cases) {
    SCOPED_TRACE(testing::PrintToString(count));
    const auto stbl = ReadStbl(Stsc(runs), ConstantStsz(10, kBillions), Stco({100, 200, 300}));
    EXPECT_EQ(stbl->GetSampleCount(kFileSize), count);
    EXPECT_EQ(stbl->GetSampleCount(20), count);
    EXPECT_EQ(Pass(*stbl).offsets.size(), count);
  }
  for (const std::vector<ChunkRun>& runs :
       {std::vector<ChunkRun>{{3, 2}, {1, 1}}, std::vector<ChunkRun>{{1, 2}, {1, 1}},
        std::vector<ChunkRun>{{1, 2}, {2, 0}, {3, 1}}}) {
    SCOPED_TRACE(runs.size());
    const Bytes offsets = Stco({100, 200, 300});
    const auto stbl = ReadStbl(Stsc(runs), ConstantStsz(10, kBillions), offsets);
    EXPECT_EQ(stbl->GetSampleCount(kFileSize), 100u);
    EXPECT_EQ(stbl->GetSampleCount(kFileSize + 9), 100u);
    EXPECT_EQ(ReadStbl(Stsc(runs), ConstantStsz(10, 99), offsets)->GetSampleCount(kFileSize), 99u);
  }
  const auto inChunk1 = ReadStbl(Stsc({}), ConstantStsz(10, kBillions), Stco({100, 200, 300}));
  EXPECT_EQ(inChunk1->GetSampleCount(kFileSize), 90u);
  EXPECT_EQ(inChunk1->GetSampleCount(50), 0u);
}

TEST(SampleTable, ParsesDescriptionsOnlyForAHandlerThatItKnows) {
  EXPECT_EQ(ReadStbl()->ParseSampleDescriptions("vide"_4cc), MP4_STATUS_NO_MEMORY);
  for (const FourCC handler : {"vide"_4cc, "hint"_4cc}) {
    const auto stbl = ReadStbl(Stsd({VisualEntry({.children = AvcC()})}));
    EXPECT_EQ(stbl->ParseSampleDescriptions(handler), MP4_STATUS_OK);
    EXPECT_EQ(stbl->stsd->GetEntry(1) != nullptr, handler == "vide"_4cc);
  }
}

TEST(SampleTable, BuildsTheChildrenOfTheLayoutInForce) {
  const std::pair<MP4AtomSettings, const char*> layouts[] = {
      {{}, "stsd stts stsc stsz stco"},
      {{.layoutOption32 = 0x100}, "stsd stts stsc stsz stco"},
      {{.layoutOption32 = 1}, "stsd stts ctts stsc stsz stco"},
      {{.layoutOption6 = 1}, "stsd stts stss sdtp stsc stsz stco"},
      {{.layoutOption7 = 1}, "stsd stts stss sdtp stsc stsz stco"},
      {{.layoutOption9 = 1, .layoutOption32 = 1}, "stsd stts stss sdtp ctts stsc stsz stco"},
  };
  for (const auto& [settings, types] : layouts) {
    const ScopedSettings scope(settings);
    CMP4SampleTableAtom stbl;
    ASSERT_EQ(stbl.Init(), MP4_STATUS_OK);
    EXPECT_EQ(ChildTypes(stbl), types);
  }
}

TEST(SampleTable, IsWrittenWithoutItsEmptySyncTables) {
  const ScopedSettings scope({.layoutOption7 = 1});
  CMP4SampleTableAtom stbl;
  ASSERT_EQ(stbl.Init(), MP4_STATUS_OK);
  EXPECT_EQ(Written(stbl), Box("stbl", Stsd({}), Stts({}), Stsc({}), Stsz({}), Stco({})));
}

}  // namespace
}  // namespace test
