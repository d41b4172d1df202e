#include <array>
#include <new>
#include <numeric>
#include <optional>

#include "mp4box/tables/chunk_offset_atom.h"
#include "mp4box/tables/sample_size_atom.h"
#include "mp4box/tables/sample_to_chunk_atom.h"
#include "mp4box/tables/sync_sample_atom.h"
#include "mp4box/tables/time_to_sample_atom.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

using Numbers = std::vector<int64_t>;

// What `lookup` answers for the samples or chunks `asked`, in that order.
Numbers Answers(const std::vector<uint32_t>& asked, auto lookup) {
  Numbers answers;
  for (const uint32_t number : asked) answers.push_back(lookup(number));
  return answers;
}

std::vector<uint32_t> OneTo(size_t last) {
  std::vector<uint32_t> numbers(last);
  std::iota(numbers.begin(), numbers.end(), 1);
  return numbers;
}

struct RunCase {
  const char* name;
  std::vector<SampleRun> runs;
  Numbers answers;
};

TEST(TimeToSample, HandsOutRepairedDurationsInTurn) {
  const RunCase cases[] = {
      {"starts over", {{2, 10}, {1, 20}}, {10, 10, 20, 10, 10, 20}},
      {"one run", {{2, 512}}, {512, 512, 512}},
      {"no run", {}, {0, 0}},
      {"a run of no samples", {{0, 7}, {2, 9}}, {7, 9, 9, 7}},
      {"leading zero", {{1, 0}, {1, -1}, {1, 40}, {1, 50}}, {40, 40, 40, 50}},
      {"leading negative", {{1, -10}, {1, 0}, {1, 20}}, {0, 0, 20}},
      {"later ones", {{1, 30}, {1, 40}, {1, 0}, {1, 0x80000000}, {1, 5}}, {30, 40, 40, 40, 5}},
      {"nothing positive", {{1, 0}, {1, -1}}, {0, 0}},
  };
  for (const auto& [name, runs, durations] : cases) {
    const auto stts = ReadAs<CMP4TimeToSampleAtom>(Stts(runs));
    const auto next = [&](uint32_t sample) { return stts->GetNextDuration(sample); };
    EXPECT_EQ(Answers(OneTo(durations.size()), next), durations) << name;
  }
}

// A failed allocation raises, and is not made up for in silence.
TEST(TimeToSample, CommonDurationIsThatOfTheFirstOfEquallyManySamplesOrRaises) {
  // 20 and 10 last three samples each, and 0, which counts for none, four.
  const MP4TimeToSampleEntry runs[] = {{1, 20}, {2, 10}, {4, 0}, {1, 30}, {2, 20}, {1, 10}};
  for (size_t n = 1;; ++n) {
    const FailingNew heap(n);
    std::optional<uint32_t> common;
    try {
      common = MostCommonDuration(runs);
    } catch (const std::bad_alloc&) {
    }
    if (!heap.HasFailed()) {
      EXPECT_EQ(common, 20U);
      break;
    }
    EXPECT_FALSE(common) << "allocation " << n << " failed unnoticed";
  }
}

TEST(CompositionOffsets, AreSignedAndEndInZeros) {
  const RunCase cases[] = {
      {"used up", {{2, 1}, {0, -1000}, {1, 3}}, {1, 1, -1000, 3, 0, 0}},
      {"one run", {{1, -5}}, {-5, -5, -5}},
      {"no run", {}, {0}},
  };
  for (const auto& [name, runs, offsets] : cases) {
    const auto ctts = ReadAs<CMP4CompositionTimeToSampleAtom>(Ctts(runs));
    const auto next = [&](uint32_t sample) { return ctts->GetNextOffset(sample); };
    EXPECT_EQ(Answers(OneTo(offsets.size()), next), offsets) << name;
  }
}

// The offset in the chunk and the size, or only the status of a failure.
Numbers Place(CMP4SampleSizeAtom& stsz, uint32_t sample, uint32_t firstSampleOfChunk) {
  uint64_t offset = 99;
  uint32_t size = 99;
  const Status status = stsz.GetSampleOffsetInChunk(sample, firstSampleOfChunk, &offset, &size);
  return status == MP4_STATUS_OK ? Numbers{static_cast<int64_t>(offset), size} : Numbers{status};
}

TEST(SampleSizes, PlaceASampleOnlyWithinTheTableAndItsChunk) {
  constexpr uint32_t kSize = 0xC000'0000;
  for (const Bytes& bytes : {ConstantStsz(kSize, 4), Stsz({kSize, kSize, kSize, kSize})}) {
    const auto stsz = ReadAs<CMP4SampleSizeAtom>(bytes);
    EXPECT_EQ(Place(*stsz, 4, 2), (Numbers{0x1'8000'0000, kSize}));
    EXPECT_EQ(Place(*stsz, 5, 2), Numbers{MP4_STATUS_INVALID_ARGUMENT});
    EXPECT_EQ(Place(*stsz, 3, 4), Numbers{MP4_STATUS_NOT_FOUND});
    EXPECT_EQ(Place(*stsz, 0, 0), Numbers{MP4_STATUS_NOT_FOUND});
  }
}

TEST(SampleSizes, GiveTheSameAnswersInAnyOrder) {
  const auto stsz = ReadAs<CMP4SampleSizeAtom>(Stsz(OneTo(192)));  // sample n has n bytes
  const auto check = [&](uint32_t sample, uint32_t first) {
    const int64_t sizesBefore = (sample - first) * (first + sample - 1) / 2;
    EXPECT_EQ(Place(*stsz, sample, first), (Numbers{sizesBefore, sample})) << first;
  };
  for (const uint32_t first : {1u, 64u, 65u, 100u}) {
    for (uint32_t sample = first; sample <= 192; ++sample) check(sample, first);
    for (uint32_t sample = 192; sample >= first; --sample) check(sample, first);
  }
  check(10, 1);
  check(11, 5);  // the next sample, but of another chunk
}

// The chunk, its first sample and its description, or only the status of a failure.
Numbers ChunkOf(CMP4SampleToChunkAtom& stsc, uint32_t sample) {
  uint32_t chunk = 0;
  uint32_t first = 0;
  uint32_t description = 0;
  const Status status = stsc.SampleToChunk(sample, &chunk, &first, &description);
  return status == MP4_STATUS_OK ? Numbers{chunk, first, description} : Numbers{status};
}

int64_t SamplesIn(CMP4SampleToChunkAtom& stsc, uint32_t chunk) {
  uint32_t samples = 99;
  const Status status = stsc.GetSamplesPerChunk(chunk, &samples);
  return status == MP4_STATUS_OK ? int64_t{samples} : int64_t{status};
}

TEST(SampleToChunk, FindsEverySampleBySearchAndByCursor) {
  const Bytes table = Stsc({{1, 10, 1}, {3, 1, 2}, {4, 1, 3}, {5, 8, 2}, {7, 5, 1}});
  const std::array<uint32_t, 2> chunks[] = {{10, 1}, {10, 1}, {1, 2}, {1, 3}, {8, 2},
                                            {8, 2},  {5, 1},  {5, 1}, {5, 1}};
  for (const bool sequential : {false, true}) {
    const auto stsc = ReadAs<CMP4SampleToChunkAtom>(table);
    stsc->SetSequentialAccess(sequential);
    uint32_t chunk = 1;
    uint32_t first = 1;
    for (const auto& [samples, description] : chunks) {
      EXPECT_EQ(SamplesIn(*stsc, chunk), samples);
      for (uint32_t sample = first; sample < first + samples; ++sample) {
        EXPECT_EQ(ChunkOf(*stsc, sample), (Numbers{chunk, first, description})) << sample;
      }
      first += samples;
      ++chunk;
    }
  }
}

TEST(SampleToChunk, AnswersFromOddTables) {
  const struct {
    const char* name;
    std::vector<ChunkRun> runs;
    Numbers chunkOfSample5;
    int64_t samplesInChunk2;
  } cases[] = {
      {"no run", {}, {MP4_STATUS_NOT_FOUND}, MP4_STATUS_NOT_FOUND},
      {"a lone run starts at chunk 1", {{7, 3, 2}}, {2, 4, 2}, 3},
      {"a late first run", {{7, 3, 2}, {9, 1, 1}}, {7, 7, 2}, 0},
      {"only empty chunks", {{1, 0, 1}}, {MP4_STATUS_NOT_FOUND}, 0},
      {"empty chunks at the end", {{1, 2, 1}, {2, 0, 1}}, {MP4_STATUS_NOT_FOUND}, 0},
      {"a repeated first chunk", {{1, 9, 1}, {1, 2, 2}}, {3, 5, 2}, 2},
  };
  for (const auto& c : cases) {
    for (const bool sequential : {false, true}) {
      const auto stsc = ReadAs<CMP4SampleToChunkAtom>(Stsc(c.runs));
      stsc->SetSequentialAccess(sequential);
      EXPECT_EQ(ChunkOf(*stsc, 5), c.chunkOfSample5) << c.name;
      EXPECT_EQ(SamplesIn(*stsc, 2), c.samplesInChunk2) << c.name;
    }
  }
}

TEST(ChunkOffsets, AreUnsignedInBothWidths) {
  const auto offsetsOf = [](const Bytes& bytes) {
    const auto stco = ReadAs<CMP4ChunkOffsetAtom>(bytes);
    return Answers({0, 1, 2, 3}, [&](uint32_t chunk) { return stco->GetChunkOffset(chunk); });
  };
  constexpr int64_t kNone = MP4_STATUS_NOT_FOUND;
  EXPECT_EQ(offsetsOf(Stco({8, 0xFFFF'FFF0})), (Numbers{kNone, 8, 0xFFFF'FFF0, kNone}));
  EXPECT_EQ(offsetsOf(Co64({8, 0x12'3456'789A})), (Numbers{kNone, 8, 0x12'3456'789A, kNone}));
}

TEST(SyncSamples, GiveTheLatestAtOrBeforeASample) {
  const auto syncsOf = [](const Bytes& bytes, const std::vector<uint32_t>& asked) {
    const auto stss = ReadAs<CMP4SyncSampleAtom>(bytes);
    return Answers(asked, [&](uint32_t sample) { return stss->FindSyncAtOrBefore(sample); });
  };
  EXPECT_EQ(syncsOf(Stss({3, 31, 61}), {2, 3, 30, 31, 31, 45, 61, 90, 4, 1}),
            (Numbers{0, 3, 3, 31, 31, 31, 61, 61, 3, 0}));
  EXPECT_EQ(syncsOf(Stss({}), {1, 9}), (Numbers{1, 1}));
}

TEST(DependencyBytes, FillTheBoxUnlessTheLayoutCountsThem) {
  const Bytes box = FullBox("sdtp", 0, 0, Hex("00000002 20 10 18"));
  EXPECT_EQ(ReadAs<CMP4PicTypeAtom>(box)->dependencyBytes, Hex("00000002 20 10 18"));

  const auto tooSmall = ReadAs<CMP4PicTypeAtom>(Cat(Box("sdtp", U16(0)), box));
  EXPECT_EQ(tooSmall.status, MP4_STATUS_BOX_OVERRUN);
  EXPECT_EQ(tooSmall.position, 10u);

  const ScopedSettings settings({.layoutOption7 = 1});
  const auto counted = ReadAs<CMP4PicTypeAtom>(box);
  EXPECT_EQ(counted->dependencyBytes, Hex("20 10"));
  EXPECT_EQ(counted.position, box.size());
  const auto overrun = ReadAs<CMP4PicTypeAtom>(Cat(WithSize(box, 13), box));
  EXPECT_EQ(overrun.status, MP4_STATUS_BOX_OVERRUN);
  EXPECT_EQ(overrun.position, 13u);
  const Bytes countTooHigh = FullBox("sdtp", 0, 0, Hex("00000003 20 10"));
  const auto shortOne = ReadAs<CMP4PicTypeAtom>(Cat(countTooHigh, box));
  EXPECT_EQ(shortOne->dependencyBytes, Hex("20 10"));
  EXPECT_EQ(shortOne.position, countTooHigh.size());
}

// What all counted tables have in common.

struct TableRead {
  Status status;
  uint64_t position;
  size_t bytesAllocated;
  bool heapFailed;
  size_t rows;
};

size_t RowsOf(const CMP4TimeToSampleAtom& box) { return box.entries.size(); }
size_t RowsOf(const CMP4CompositionTimeToSampleAtom& box) { return box.entries.size(); }
size_t RowsOf(const CMP4SampleSizeAtom& box) { return box.sizes.size(); }
size_t RowsOf(const CMP4SampleToChunkAtom& box) { return box.runs.size(); }
size_t RowsOf(const CMP4ChunkOffsetAtom& box) {
  return box.offsets32.size() + box.offsets64.size();
}
size_t RowsOf(const SyncTableAtom& box) { return box.entries.size(); }

template <typename Atom>
TableRead ReadTable(const Bytes& bytes, size_t failingAllocation) {
  CMP4BaseStream stream;
  CMP4BaseAtom header;
  EXPECT_EQ(stream.OpenMemoryCopy(bytes.data(), bytes.size()), MP4_STATUS_OK);
  EXPECT_EQ(header.Read(&stream), MP4_STATUS_OK);
  const FailingNew heap(failingAllocation);
  Atom atom(header);
  const Status status = atom.Read(&stream);
  return {status, stream.GetPosition(), heap.bytesAsked, heap.HasFailed(), RowsOf(atom)};
}

struct TableKind {
  const char* type;
  TableRead (*read)(const Bytes&, size_t);
  size_t rowSize;
  size_t bytesBeforeCount = 0;
};

class AnyTable : public testing::TestWithParam<TableKind> {
 protected:
  // With `tail` bytes after the rows.
  static Bytes Table(uint32_t count, size_t rows, size_t tail = 0) {
    const TableKind& kind = GetParam();
    return FullBox(kind.type, 0, 0, Zeros(kind.bytesBeforeCount), U32(count),
                   Fill(rows * kind.rowSize + tail, 1));
  }
  static TableRead Read(const Bytes& bytes, size_t failingAllocation = FailingNew::kNever) {
    return GetParam().read(bytes, failingAllocation);
  }
};

const TableKind kTableKinds[] = {
    {"stts", ReadTable<CMP4TimeToSampleAtom>, 8},
    {"ctts", ReadTable<CMP4CompositionTimeToSampleAtom>, 8},
    {"stsz", ReadTable<CMP4SampleSizeAtom>, 4, 4},
    {"stsc", ReadTable<CMP4SampleToChunkAtom>, 12},
    {"stco", ReadTable<CMP4ChunkOffsetAtom>, 4},
    {"co64", ReadTable<CMP4ChunkOffsetAtom>, 8},
    {"stss", ReadTable<CMP4SyncSampleAtom>, 4},
    {"stps", ReadTable<CMP4PartialSyncSampleAtom>, 4},
};
INSTANTIATE_TEST_SUITE_P(Tables, AnyTable, testing::ValuesIn(kTableKinds),
                         [](const auto& kind) { return kind.param.type; });

TEST_P(AnyTable, EndsWithItsBox) {
  for (const uint32_t count : {0u, 1u, 2u}) {
    const Bytes box = Table(count, 2);
    const TableRead result = Read(Cat(box, Zeros(16)));
    EXPECT_EQ(result.status, MP4_STATUS_OK);
    EXPECT_EQ(result.position, box.size());
  }
}

TEST_P(AnyTable, SpendsNothingOnRowsThatAreNotThere) {
  const TableRead cut = Read(WithSize(Table(1 << 28, 2), UINT32_MAX));
  EXPECT_EQ(cut.status, MP4_STATUS_END_OF_DATA);
  EXPECT_LT(cut.bytesAllocated, 100u);
}

// A count too high, such as some writers leave, costs only the rows that are not there; the box
// that follows is neither loaded nor read from.
TEST_P(AnyTable, KeepsTheWholeRowsWithinItsBoxOfACountThatRunsPastIt) {
  for (const uint32_t count : {3u, 1000u, UINT32_MAX}) {
    for (const size_t tail : {size_t{0}, GetParam().rowSize - 1}) {
      const Bytes box = Table(count, 2, tail);
      const TableRead result = Read(Cat(box, Zeros(12'000)));
      EXPECT_EQ(result.status, MP4_STATUS_OK) << count;
      EXPECT_EQ(result.position, box.size()) << count;
      EXPECT_EQ(result.rows, 2u) << count;
      EXPECT_LT(result.bytesAllocated, 100u) << count;
    }
  }
}

TEST_P(AnyTable, StopsAtItsEndWhenTooSmallForItsFields) {
  const Bytes box = Table(0, 0);
  for (uint32_t size = 8; size < box.size(); ++size) {
    const TableRead result = Read(Cat(WithSize(box, size), Zeros(16)));
    EXPECT_EQ(result.status, MP4_STATUS_BOX_OVERRUN) << size;
    EXPECT_EQ(result.position, size);
  }
}

TEST_P(AnyTable, ReportsAnExhaustedHeap) {
  for (const Bytes& box : {Table(0, 0), Table(2, 2)}) {
    for (size_t failing = 1; failing <= 3; ++failing) {
      const TableRead result = Read(box, failing);
      EXPECT_EQ(result.status, result.heapFailed ? MP4_STATUS_NO_MEMORY : MP4_STATUS_OK);
    }
  }
}

}  // namespace
}  // namespace test
