#pragma once

#include <vector>

#include "mp4box/base_atom.h"

// Consecutive chunks that are alike. The last run of a table goes on without end.
struct MP4ChunkRun {
  uint32_t firstChunk = 0;
  uint32_t samplesPerChunk = 0;
  uint32_t sampleDescriptionIndex = 0;
  uint32_t firstSample = 0;  // not stored: it follows from the runs before
};

// 'stsc' (ISO/IEC 14496-12 8.7.4): how the samples are grouped into chunks.
class CMP4SampleToChunkAtom : public CMP4FullAtom {
 public:
  CMP4SampleToChunkAtom() : CMP4FullAtom("stsc"_4cc) {}
  explicit CMP4SampleToChunkAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // Makes the lookups follow a cursor where they would search. The caller must then ask for every
  // sample, or for chunks, in ascending order: the cursors never go back.
  void SetSequentialAccess(bool on) { sequential = on; }

  // MP4_STATUS_NOT_FOUND from an empty table, and for a sample in a run of empty chunks. A sample
  // before the first run gets that run's first chunk.
  Status SampleToChunk(uint32_t sample, uint32_t* chunk, uint32_t* firstSampleOfChunk,
                       uint32_t* sampleDescriptionIndex);

  // MP4_STATUS_NOT_FOUND from an empty table. A chunk before the first run has no samples.
  Status GetSamplesPerChunk(uint32_t chunk, uint32_t* samplesPerChunk);

  // The samples that chunks 1 to `chunkCount` hold. Of runs that are out of order, or of empty
  // chunks among those, where the lookups answer what they can, nothing is known: the answer is
  // then UINT64_MAX. Runs that start past the last chunk hold nothing.
  uint64_t CountSamples(uint32_t chunkCount) const;

  uint32_t entryCount = 0;  // Write fails with MP4_STATUS_INVALID_DATA unless `runs` agrees
  std::vector<MP4ChunkRun> runs;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  // Both give the index of the first run that starts at or after `sample`, which may be the end.
  size_t SearchRunFrom(uint32_t sample) const;
  size_t StepToRunFrom(uint32_t sample) {
    if (chunkRunCursor + 1 < runs.size() && runs[chunkRunCursor + 1].firstSample <= sample) {
      ++chunkRunCursor;
    }
    return sample <= runs[chunkRunCursor].firstSample ? chunkRunCursor : chunkRunCursor + 1;
  }

  bool sequential = false;
  size_t chunkRunCursor = 0;  // of SampleToChunk
  size_t spcCursor = 0;       // of GetSamplesPerChunk
};

inline Status CMP4SampleToChunkAtom::SampleToChunk(uint32_t sample, uint32_t* chunk,
                                                   uint32_t* firstSampleOfChunk,
                                                   uint32_t* sampleDescriptionIndex) {
  if (runs.empty()) return MP4_STATUS_NOT_FOUND;
  MP4ChunkRun run = runs.front();
  bool inside = true;  // as opposed to at or before the run's start
  if (runs.size() == 1) {
    run.firstChunk = run.firstSample = 1;  // whatever a lone run says
  } else {
    const size_t next = sequential ? StepToRunFrom(sample) : SearchRunFrom(sample);
    inside = next == runs.size() ||
             (next > 0 && sample < runs[next].firstSample && runs[next - 1].firstSample <= sample);
    run = runs[inside ? next - 1 : next];
  }

  uint32_t chunksBefore = 0;
  if (inside) {
    if (run.samplesPerChunk == 0) return MP4_STATUS_NOT_FOUND;
    chunksBefore = (sample - run.firstSample) / run.samplesPerChunk;
  }
  *chunk = run.firstChunk + chunksBefore;
  *firstSampleOfChunk = run.firstSample + chunksBefore * run.samplesPerChunk;
  *sampleDescriptionIndex = run.sampleDescriptionIndex;
  return MP4_STATUS_OK;
}
