#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "mp4box/container_atom.h"
#include "mp4box/extended_atom.h"
#include "mp4box/fragments/movie_extends_atom.h"
#include "mp4box/fragments/protection_atoms.h"
#include "mp4box/headers/object_descriptor_atom.h"
#include "mp4box/headers/timed_header_atoms.h"
#include "mp4box/metadata/meta_atoms.h"
#include "mp4box/movie/track_atom.h"

// 'moov' (ISO/IEC 14496-12 8.2.1).
class CMP4MovieAtom : public CMP4ContainerAtom {
 public:
  static constexpr int32_t kNoTrackId = -1;

  CMP4MovieAtom() : CMP4ContainerAtom("moov"_4cc) {}
  explicit CMP4MovieAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  // MP4_STATUS_INVALID_ARGUMENT when `reservedSize` cannot be met.
  Status ComputeSize() override;

  Status CreateChild(FourCC childType) override;
  Status CreateMovieHeader() { return CreateSingle(mvhd); }
  Status CreateObjectDescriptor() { return CreateSingle(iods); }
  Status CreateExtended() { return CreateSingle(uuid); }
  Status CreateMovieExtends() { return CreateSingle(mvex); }
  Status CreateProtectionHeader() { return CreateListed<CProtectionSysSpecHeaderAtom>(); }

  // `trackID` is for a track being built. A track that the end of the data cuts short is not kept.
  Status CreateTrack(int32_t trackID);

  // Without `plainForm`, which only reading allows, the child is a CGenericMetaAtom unless its
  // bytes make sense only as a CMetaAtom.
  Status CreateMeta(bool plainForm);

  // All callers share one cursor. Null follows the last track, and then the walk starts over.
  CMP4TrackAtom* GetFirstTrack();
  CMP4TrackAtom* GetNextTrack();

  CMP4MovieHeaderAtom* mvhd = nullptr;
  CMP4ObjectDescriptorAtom* iods = nullptr;
  std::list<CMP4TrackAtom*> trackList;  // `childList` owns them
  CMP4ExtendedAtom* uuid = nullptr;
  CMetaAtom* meta = nullptr;  // the last 'meta' child, if it has the plain form
  CMovieExtendsAtom* mvex = nullptr;

  // Unless 0, the size at which the box is written, so that it fits a place kept for it in a file.
  // The first 'free' child, which the builder appends, makes up the difference.
  uint64_t reservedSize = 0;

 protected:
  void RegisterDefaultChildren() override;

 private:
  Status BuildTrack(int32_t trackID);
  Status KeepTrack(std::unique_ptr<CMP4TrackAtom> track);
  Status ReadMeta();
  CMP4TrackAtom* CurrentTrack() const;

  std::list<CMP4TrackAtom*>::const_iterator trackCursor = trackList.end();
};
