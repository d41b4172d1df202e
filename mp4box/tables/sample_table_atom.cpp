/*
 * Sends each child box type to the method that creates its table, and answers count and chunk
 * questions by combining those tables. A missing table turns into a 0 or a status here, so callers
 * need not test the pointers. Looking up the samples of a chunk can move a cursor inside `stsc`,
 * which is why that lookup is not const.
 */
#include "mp4box/tables/sample_table_atom.h"

#include <algorithm>

Status CMP4SampleTableAtom::CreateChild(FourCC childType) {
  const Status status = CreateTable(childType);
  return status == MP4_STATUS_BOX_OVERRUN ? MP4_STATUS_OK : status;
}

Status CMP4SampleTableAtom::CreateTable(FourCC childType) {
  switch (childType) {
    case "stsd"_4cc: return CreateSampleDescription();
    case "stts"_4cc: return CreateTimeToSample();
    case "stsz"_4cc: return CreateSampleSize();
    case "stsc"_4cc: return CreateSampleToChunk();
    case "stco"_4cc:
    case "co64"_4cc: return CreateChunkOffset();
    case "ctts"_4cc: return CreateCompositionOffset();
    case "stss"_4cc: return CreateSyncSample();
    case "stps"_4cc: return CreatePartialSyncSample();
    case "sdtp"_4cc: return CreatePicType();
    default: return MP4_STATUS_UNSUPPORTED;
  }
}

Status CMP4SampleTableAtom::ParseSampleDescriptions(FourCC handlerType) {
  if (stsd == nullptr) return MP4_STATUS_NO_MEMORY;
  const Status status = stsd->ParseEntries(handlerType);
  return status == MP4_STATUS_UNSUPPORTED ? MP4_STATUS_OK : status;
}

// Where the runs of chunks bound the count, a file that is cut short, or still growing, keeps the
// samples that its end has not reached yet. Those of a single chunk lie one after another from its
// offset on.
uint32_t CMP4SampleTableAtom::GetSampleCount(uint64_t fileSize) const {
  if (stsz == nullptr) return 0;
  const uint64_t sized = stsz->GetPlacedSampleCount();
  const bool oneChunk = stsc != nullptr && PutsAllInChunk1();
  const uint64_t chunked =
      stsc != nullptr && !oneChunk ? stsc->CountSamples(GetChunkCount()) : UINT64_MAX;
  uint64_t fitting = UINT64_MAX;
  if (chunked == UINT64_MAX && stsz->sampleSize != 0) {
    // An offset asked for beyond the table comes back as a huge unsigned value, so the clamp to
    // `fileSize` keeps the subtraction below from wrapping and leaves room for no sample. With a
    // file of 1000 bytes, a start of 200 and samples of 100, eight fit.
    const uint64_t start = oneChunk ? std::min(GetChunkOffset(1), fileSize) : 0;
    fitting = (fileSize - start) / stsz->sampleSize;
  }
  // `sized` stems from a 32-bit count, so the minimum fits the cast even while the other two are
  // still UINT64_MAX.
  return static_cast<uint32_t>(std::min({sized, chunked, fitting}));
}

void CMP4SampleTableAtom::SetSequentialAccess(bool on) {
  if (stsc != nullptr) stsc->SetSequentialAccess(on);
}

uint32_t CMP4SampleTableAtom::GetSamplesPerChunk(uint32_t chunk) {
  uint32_t samples = 0;
  const bool found = stsc != nullptr && stsc->GetSamplesPerChunk(chunk, &samples) == MP4_STATUS_OK;
  return found ? samples : 0;
}

void CMP4SampleTableAtom::GetChunkInfo(uint32_t chunk, uint64_t* offset,
                                       uint32_t* samplesPerChunk) {
  *offset = GetChunkOffset(chunk);
  *samplesPerChunk = GetSamplesPerChunk(chunk);
}
