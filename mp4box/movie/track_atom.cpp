/*
 * Takes in the children of a track and of its reference and edit boxes, and answers questions
 * about the track from the boxes that are present. The getters walk down from `tkhd` or `mdia` and
 * test the pointers on the way. Those about samples and chunks go through GetSampleTable, those
 * about formats through GetSampleDescription.
 */
#include "mp4box/movie/track_atom.h"

#include "spl/saturate.h"

Status CMP4TrackReferenceAtom::CreateChild(FourCC childType) {
  switch (childType) {
    case "mpod"_4cc:
    case "sync"_4cc: return CreateReferenceType(childType);
    default: return MP4_STATUS_UNSUPPORTED;
  }
}

Status CMP4TrackReferenceAtom::CreateReferenceType(FourCC referenceType) {
  CMP4TrackReferenceTypeAtom* reference = nullptr;
  const Status status = CreateListed(reference);
  // The pointer, not the status, tells whether there is a child to label. The status is passed on
  // as it is.
  if (reference != nullptr) reference->SetType(referenceType);
  return status;
}

Status CMP4EditAtom::CreateChild(FourCC childType) {
  return childType == "elst"_4cc ? CreateEditList() : MP4_STATUS_UNSUPPORTED;
}

Status CMP4EditAtom::CreateEditList() {
  const Status status = CreateSingle(elst);
  // Only an overrun is forgiven; other failures still reach the caller.
  return status == MP4_STATUS_BOX_OVERRUN ? MP4_STATUS_OK : status;
}

Status CMP4TrackAtom::CreateChild(FourCC childType) {
  switch (childType) {
    case "tkhd"_4cc: return CreateTrackHeader();
    case "edts"_4cc: return CreateEdit();
    case "tref"_4cc: return CreateTrackReference();
    case "mdia"_4cc: return CreateMedia();
    case "uuid"_4cc: return CreateExtended();
    default: return MP4_STATUS_UNSUPPORTED;
  }
}

int32_t CMP4TrackAtom::GetTrackID() const {
  // The status stands for a missing box here; nothing is allocated.
  if (tkhd == nullptr) return MP4_STATUS_NO_MEMORY;
  return static_cast<int32_t>(tkhd->trackID);
}

int32_t CMP4TrackAtom::GetHandlerType() const {
  if (mdia == nullptr || mdia->hdlr == nullptr) return MP4_STATUS_NO_MEMORY;
  // Four ASCII characters leave the top bit clear, so such a code cannot be mistaken for a
  // negative Status.
  return static_cast<int32_t>(mdia->hdlr->handlerType);
}

uint64_t CMP4TrackAtom::GetTrackDuration() const {
  if (tkhd == nullptr) return 0;
  return tkhd->version == 0 ? tkhd->duration32 : tkhd->duration64;
}

uint32_t CMP4TrackAtom::GetMediaTimescale() const {
  return mdia != nullptr && mdia->mdhd != nullptr ? mdia->mdhd->timescale : 0;
}

CMP4SampleTableAtom* CMP4TrackAtom::GetSampleTable() const {
  return mdia != nullptr && mdia->minf != nullptr ? mdia->minf->stbl : nullptr;
}

int32_t CMP4TrackAtom::GetSampleCount() const {
  // A missing media box gives a different status from a missing table further down.
  if (mdia == nullptr) return MP4_STATUS_NO_MEMORY;
  const CMP4SampleTableAtom* stbl = GetSampleTable();
  if (stbl == nullptr || stbl->stsz == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  return static_cast<int32_t>(stbl->GetSampleCount());
}

int32_t CMP4TrackAtom::GetChunkCount() const {
  if (mdia == nullptr) return MP4_STATUS_NO_MEMORY;
  const CMP4SampleTableAtom* stbl = GetSampleTable();
  if (stbl == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  return static_cast<int32_t>(stbl->GetChunkCount());
}

CMP4SampleDescriptionAtom* CMP4TrackAtom::GetSampleDescription() const {
  const CMP4SampleTableAtom* stbl = GetSampleTable();
  return stbl != nullptr ? stbl->stsd : nullptr;
}

MP4SampleEntryInfo* CMP4TrackAtom::GetSampleEntry(uint32_t index) const {
  CMP4SampleDescriptionAtom* stsd = GetSampleDescription();
  return stsd != nullptr ? stsd->GetEntry(index) : nullptr;
}

uint32_t CMP4TrackAtom::GetDecoderConfig(const uint8_t** config) const {
  const CMP4SampleDescriptionAtom* stsd = GetSampleDescription();
  return stsd != nullptr ? stsd->GetDecoderConfig(config) : 0;
}

uint32_t CMP4TrackAtom::GetRawDecoderConfig(const uint8_t** config) const {
  const CMP4SampleDescriptionAtom* stsd = GetSampleDescription();
  return stsd != nullptr ? stsd->GetRawDecoderConfig(config) : 0;
}

uint32_t CMP4TrackAtom::GetSampleRate() const {
  if (GetSampleDescription() == nullptr) return 0;
  const MP4SampleEntryInfo* entry = GetSampleEntry(1);
  // A description without a kept entry gives 1, whereas a missing description gave 0 above.
  if (entry == nullptr) return 1;
  const auto rate = SPL::TruncateTo<uint32_t>(entry->sampleRate);
  // A rate of 44100.5 gives 44100. One of 0.5 truncates to 0 and counts as not stated, so the
  // media timescale replaces it, which is itself 0 without 'mdhd'.
  return rate != 0 ? rate : GetMediaTimescale();
}
