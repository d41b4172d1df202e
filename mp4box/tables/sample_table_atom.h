#pragma once

#include "mp4box/container_atom.h"
#include "mp4box/sample_entries/sample_description_atom.h"
#include "mp4box/tables/chunk_offset_atom.h"
#include "mp4box/tables/sample_size_atom.h"
#include "mp4box/tables/sample_to_chunk_atom.h"
#include "mp4box/tables/sync_sample_atom.h"
#include "mp4box/tables/time_to_sample_atom.h"

// 'stbl' (ISO/IEC 14496-12 8.5.1): a track's sample tables, and the lookups that combine them.
// Samples and chunks are numbered from 1. The lookups move cursors that nothing rewinds, so a table
// serves one pass over its samples, in ascending order and at a constant cost for each.
class CMP4SampleTableAtom : public CMP4ContainerAtom {
 public:
  CMP4SampleTableAtom() : CMP4ContainerAtom("stbl"_4cc) {}
  explicit CMP4SampleTableAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  // A table whose box is too small for its fields is dropped, without failing the read. One whose
  // count runs past its box keeps the whole rows that lie inside it.
  Status CreateChild(FourCC childType) override;
  Status CreateSampleDescription() { return CreateSingle(stsd); }
  Status CreateTimeToSample() { return CreateSingle(stts); }
  Status CreateSampleSize() { return CreateSingle(stsz); }
  Status CreateSampleToChunk() { return CreateSingle(stsc); }
  Status CreateChunkOffset() { return CreateSingle(stco); }
  Status CreateCompositionOffset() { return CreateSingle(ctts); }
  Status CreateSyncSample() { return CreateSingle(stss); }
  Status CreatePartialSyncSample() { return CreateSingle(stps); }
  Status CreatePicType() { return CreateSingle(sdtp); }

  // A handler whose entries are not understood leaves them unparsed, which is no failure.
  Status ParseSampleDescriptions(FourCC handlerType);

  // Without the table that it needs, a lookup answers 0, or MP4_STATUS_NO_MEMORY if it has a
  // status.

  void SetSequentialAccess(bool on);
  Status SampleToChunk(uint32_t sample, uint32_t* chunk, uint32_t* firstSampleOfChunk,
                       uint32_t* sampleDescriptionIndex);
  Status GetSampleOffsetInChunk(uint32_t sample, uint32_t firstSampleOfChunk,
                                uint64_t* offsetInChunk, uint32_t* sizeOfSample) {
    if (stsz == nullptr) return MP4_STATUS_NO_MEMORY;
    return stsz->GetSampleOffsetInChunk(sample, firstSampleOfChunk, offsetInChunk, sizeOfSample);
  }

  // What GetChunkOffset answers for a chunk beyond the table.
  static constexpr auto kNoSuchChunk = static_cast<uint64_t>(int64_t{MP4_STATUS_NOT_FOUND});

  // Of the samples and chunks that the tables can place. A sample needs a size and a chunk. A size
  // that all samples share is stored once, with a count that may claim billions; where the runs of
  // chunks do not bound them, its samples, which lie in a file of `fileSize` bytes, are no more
  // than fit in it, or in one chunk no more than fit after its start.
  uint32_t GetSampleCount(uint64_t fileSize = UINT64_MAX) const;
  uint32_t GetChunkCount() const { return stco != nullptr ? stco->GetPlacedChunkCount() : 0; }
  uint64_t GetChunkOffset(uint32_t chunk) const {
    return stco != nullptr ? static_cast<uint64_t>(stco->GetChunkOffset(chunk)) : 0;
  }
  uint32_t GetSamplesPerChunk(uint32_t chunk);
  void GetChunkInfo(uint32_t chunk, uint64_t* offset, uint32_t* samplesPerChunk);

  // In the media's timescale. Each call moves on by one sample, whichever is named.
  int32_t GetSampleDuration(uint32_t sample) {
    return stts != nullptr ? static_cast<int32_t>(stts->GetNextDuration(sample)) : 0;
  }

  // `offset` is in the file, or with `noChunkOffset` in the chunk. `syncOffset` is the offset of
  // the latest sync sample that was asked for, this one included, or 0 if none comes at or before
  // it.
  Status GetSampleInfo(uint32_t sample, uint64_t* offset, uint64_t* syncOffset,
                       uint32_t* sizeOfSample, double* duration, bool noChunkOffset = false);
  Status GetNextSampleInfo(uint64_t* offset, uint64_t* syncOffset, uint32_t* sizeOfSample,
                           double* duration, bool noChunkOffset = false) {
    return GetSampleInfo(++currentSample, offset, syncOffset, sizeOfSample, duration,
                         noChunkOffset);
  }

  uint32_t currentSample = 0;  // the last that GetNextSampleInfo was asked for

  CMP4SampleDescriptionAtom* stsd = nullptr;
  CMP4TimeToSampleAtom* stts = nullptr;
  CMP4SyncSampleAtom* stss = nullptr;
  CMP4PartialSyncSampleAtom* stps = nullptr;
  CMP4SampleToChunkAtom* stsc = nullptr;
  CMP4SampleSizeAtom* stsz = nullptr;
  CMP4ChunkOffsetAtom* stco = nullptr;  // or 'co64'
  CMP4CompositionTimeToSampleAtom* ctts = nullptr;
  CMP4PicTypeAtom* sdtp = nullptr;

 protected:
  void RegisterDefaultChildren() override;

 private:
  Status CreateTable(FourCC childType);
  // An 'stsc' without room for a run puts every sample in chunk 1.
  bool PutsAllInChunk1() const {
    constexpr uint64_t kSizeWithoutRuns = 16;
    return stsc->GetSize() <= kSizeWithoutRuns;
  }
  uint32_t FindGoverningSync(uint32_t sample);

  uint64_t lastSyncOffset = 0;
};

inline Status CMP4SampleTableAtom::SampleToChunk(uint32_t sample, uint32_t* chunk,
                                                 uint32_t* firstSampleOfChunk,
                                                 uint32_t* sampleDescriptionIndex) {
  if (stsc == nullptr) return MP4_STATUS_NO_MEMORY;
  if (PutsAllInChunk1()) {
    *chunk = *firstSampleOfChunk = *sampleDescriptionIndex = 1;
    return MP4_STATUS_OK;
  }
  return stsc->SampleToChunk(sample, chunk, firstSampleOfChunk, sampleDescriptionIndex);
}

// The nearest full or partial sync sample at or before `sample`, or 0. Without a list of full sync
// samples, every sample ahead of the first partial one is its own. An empty list counts as none.
inline uint32_t CMP4SampleTableAtom::FindGoverningSync(uint32_t sample) {
  const bool listed = stss != nullptr && !stss->defaultTable;
  const uint32_t full = listed ? stss->FindSyncAtOrBefore(sample) : 0;
  const bool partialListed = stps != nullptr && !stps->defaultTable;
  const uint32_t partial = partialListed ? stps->FindSyncAtOrBefore(sample) : 0;
  if (partial > full) return partial;
  return listed ? full : sample;
}

inline Status CMP4SampleTableAtom::GetSampleInfo(uint32_t sample, uint64_t* offset,
                                                 uint64_t* syncOffset, uint32_t* sizeOfSample,
                                                 double* duration, bool noChunkOffset) {
  uint32_t chunk = 0;
  uint32_t firstSampleOfChunk = 0;
  uint32_t description = 0;
  Status status = SampleToChunk(sample, &chunk, &firstSampleOfChunk, &description);
  if (status < 0) return status;
  status = GetSampleOffsetInChunk(sample, firstSampleOfChunk, offset, sizeOfSample);
  if (status < 0) return status;
  if (!noChunkOffset) {
    const uint64_t chunkOffset = GetChunkOffset(chunk);
    if (chunkOffset == kNoSuchChunk) return MP4_STATUS_NOT_FOUND;
    *offset += chunkOffset;
  }
  *duration = GetSampleDuration(sample);

  const uint32_t sync = FindGoverningSync(sample);
  if (sync == sample) lastSyncOffset = *offset;
  *syncOffset = sync != 0 ? lastSyncOffset : 0;
  return MP4_STATUS_OK;
}
