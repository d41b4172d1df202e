/*
 * Turns the stored rows of a run table into runs that also know their first sample, then answers
 * lookups on them. Read must come first, as it fills `runs`. Samples are found here by binary
 * search, and chunks either that way or, in sequential mode, by a cursor that only moves forward.
 */
#include "mp4box/tables/sample_to_chunk_atom.h"

#include <algorithm>
#include <array>

#include "mp4box/body_reader.h"

namespace {

using StoredRun = std::array<uint32_t, 3>;

// The sample numbers of a table that is out of order wrap around; no lookup relies on their order
// to stay inside the table.
std::vector<MP4ChunkRun> NumberSamples(std::span<const StoredRun> stored) {
  std::vector<MP4ChunkRun> runs;
  runs.reserve(stored.size());
  // This seed, chunk 0 with one sample, makes a table that opens at chunk 1 number its samples
  // from 1. Runs at chunks 1 and 3, the first with 10 samples a chunk, then start at samples 1 and
  // 21, as (3 - 1) * 10 = 20.
  MP4ChunkRun run{.samplesPerChunk = 1};
  for (const auto& [firstChunk, samplesPerChunk, sampleDescriptionIndex] : stored) {
    const uint32_t samplesInRun = (firstChunk - run.firstChunk) * run.samplesPerChunk;
    run = {firstChunk, samplesPerChunk, sampleDescriptionIndex, run.firstSample + samplesInRun};
    runs.push_back(run);
  }
  return runs;
}

}  // namespace

Status CMP4SampleToChunkAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.U32(entryCount);

  // Unlike the other tables, this one uses up the data when that ends inside it.
  std::vector<StoredRun> stored;
  const uint64_t runCount = body.RowCountWithinBox<StoredRun>(entryCount);
  if (const uint64_t byteCount = runCount * sizeof(StoredRun); body.SourceHolds(byteCount)) {
    body.Table<uint32_t>(stored, runCount);
  } else {
    body.Discard(byteCount);
  }
  body.Fail(GuardAllocation([&] {
    runs = NumberSamples(stored);
    return MP4_STATUS_OK;
  }));
  return body.Finish();
}

size_t CMP4SampleToChunkAtom::SearchRunFrom(uint32_t sample) const {
  const auto found = std::ranges::lower_bound(runs, sample, {}, &MP4ChunkRun::firstSample);
  return static_cast<size_t>(found - runs.begin());
}

Status CMP4SampleToChunkAtom::GetSamplesPerChunk(uint32_t chunk, uint32_t* samplesPerChunk) {
  if (runs.empty()) return MP4_STATUS_NOT_FOUND;
  if (runs.size() > 1 && chunk < runs.front().firstChunk) {
    *samplesPerChunk = 0;
  } else if (sequential) {
    while (spcCursor + 1 < runs.size() && runs[spcCursor + 1].firstChunk <= chunk) ++spcCursor;
    *samplesPerChunk = runs[spcCursor].samplesPerChunk;
  } else {
    // The search starts at the second run, so `std::prev` always has a run to land on, and a lone
    // run answers for every chunk, even one before its start.
    const auto next =
        std::ranges::upper_bound(runs.begin() + 1, runs.end(), chunk, {}, &MP4ChunkRun::firstChunk);
    *samplesPerChunk = std::prev(next)->samplesPerChunk;
  }
  return MP4_STATUS_OK;
}

uint64_t CMP4SampleToChunkAtom::CountSamples(uint32_t chunkCount) const {
  const uint64_t end = uint64_t{chunkCount} + 1;  // of the chunks
  if (runs.size() == 1) return chunkCount * uint64_t{runs[0].samplesPerChunk};
  uint64_t count = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const bool last = i + 1 == runs.size();
    if (!last && runs[i + 1].firstChunk <= runs[i].firstChunk) return UINT64_MAX;
    const uint64_t first = std::max(runs[i].firstChunk, 1U);
    // Cuts the run off after the last chunk. With 4 chunks, `end` is 5, so runs at chunks 1 and 3
    // of 10 and 5 samples a chunk count 2 * 10 + 2 * 5 = 30.
    const uint64_t next = std::min(last ? end : runs[i + 1].firstChunk, end);
    if (first >= next) continue;  // past the last chunk
    if (runs[i].samplesPerChunk == 0) return UINT64_MAX;
    count += (next - first) * runs[i].samplesPerChunk;
  }
  return count;
}
