// A track and its small containers (ISO/IEC 14496-12 8.3.1, 8.3.3 and 8.6.5).
#pragma once

#include <cstdint>

#include "mp4box/container_atom.h"
#include "mp4box/extended_atom.h"
#include "mp4box/headers/edit_list_atom.h"
#include "mp4box/headers/timed_header_atoms.h"
#include "mp4box/headers/track_reference_type_atom.h"
#include "mp4box/movie/media_atom.h"

// 'tref'. Every child in `childList` is a CMP4TrackReferenceTypeAtom.
class CMP4TrackReferenceAtom : public CMP4ContainerAtom {
 public:
  CMP4TrackReferenceAtom() : CMP4ContainerAtom("tref"_4cc) {}
  explicit CMP4TrackReferenceAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  Status CreateChild(FourCC childType) override;
  Status CreateReferenceType(FourCC referenceType);
};

// 'edts'.
class CMP4EditAtom : public CMP4ContainerAtom {
 public:
  CMP4EditAtom() : CMP4ContainerAtom("edts"_4cc) {}
  explicit CMP4EditAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  Status CreateChild(FourCC childType) override;
  Status CreateEditList();  // one too small for its fields is dropped, and the track is not edited

  CMP4EditListAtom* elst = nullptr;

 protected:
  void RegisterDefaultChildren() override;
};

// 'trak'. Any of its boxes may be missing. The getters that return a signed number then give a
// negative Status, and the others 0 or null.
class CMP4TrackAtom : public CMP4ContainerAtom {
 public:
  CMP4TrackAtom() : CMP4ContainerAtom("trak"_4cc) {}
  explicit CMP4TrackAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  Status CreateChild(FourCC childType) override;
  Status CreateTrackHeader() { return CreateSingle(tkhd); }
  Status CreateEdit() { return CreateSingle(edts); }
  Status CreateTrackReference() { return CreateSingle(tref); }
  Status CreateMedia() { return CreateSingle(mdia); }
  Status CreateExtended() { return CreateSingle(uuid); }

  int32_t GetTrackID() const;
  int32_t GetHandlerType() const;
  uint64_t GetTrackDuration() const;  // in the movie's timescale
  uint32_t GetMediaTimescale() const;

  CMP4SampleTableAtom* GetSampleTable() const;
  int32_t GetSampleCount() const;
  int32_t GetChunkCount() const;

  MP4SampleEntryInfo* GetSampleEntry(uint32_t index) const;  // counts from 1
  uint32_t GetDecoderConfig(const uint8_t** config) const;
  uint32_t GetRawDecoderConfig(const uint8_t** config) const;

  // That of the first sample entry, or the media timescale if it states none; 1 without an entry.
  uint32_t GetSampleRate() const;

  CMP4TrackHeaderAtom* tkhd = nullptr;
  CMP4EditAtom* edts = nullptr;
  CMP4TrackReferenceAtom* tref = nullptr;
  CMP4MediaAtom* mdia = nullptr;
  CMP4ExtendedAtom* uuid = nullptr;

 protected:
  void RegisterDefaultChildren() override;

 private:
  CMP4SampleDescriptionAtom* GetSampleDescription() const;
};
