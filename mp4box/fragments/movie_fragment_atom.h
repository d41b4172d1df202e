// The containers of a movie fragment (ISO/IEC 14496-12 8.8.4 and 8.8.6).
#pragma once

#include <vector>

#include "mp4box/container_atom.h"
#include "mp4box/fragments/auxiliary_atoms.h"
#include "mp4box/fragments/fragment_header_atoms.h"
#include "mp4box/fragments/protection_atoms.h"
#include "mp4box/fragments/track_run_atom.h"
#include "mp4box/tables/sync_sample_atom.h"

// 'traf': the samples of one track in a fragment. Every child of type 'trun' in `childList` is a
// CTrackFragmentRunAtom.
class CTrackFragmentAtom : public CMP4ContainerAtom {
 public:
  CTrackFragmentAtom() : CMP4ContainerAtom("traf"_4cc) {}
  explicit CTrackFragmentAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  // A child whose fields would reach past its end is dropped, and so is a run that claims more
  // samples than the file has bytes; the read goes on.
  Status CreateChild(FourCC childType) override;
  Status CreateTrackFragmentHeader() { return CreateSingle(tfhd); }
  Status CreateDecodeTime() { return CreateSingle(tfdt); }  // only read, never built
  Status CreateTrackRun();
  Status CreateTrickPlay();  // only read, never built
  Status CreatePicType() { return CreateSingle(sdtp); }
  Status CreateSubSampleInformation() { return CreateSingle(subs); }
  Status CreateSampleEncryption() { return CreateListed<CSampleEncryptionAtom>(); }

  uint64_t GetSampleCount() const;  // of all its runs

  CTrackFragmentHeaderAtom* tfhd = nullptr;  // null when missing or dropped
  CTrackFragmentDecodeTimeAtom* tfdt = nullptr;
  CMP4PicTypeAtom* sdtp = nullptr;
  CSubSampleInformationAtom* subs = nullptr;
  std::vector<uint32_t> lostRuns;  // for each run that was dropped, the number kept before it

 private:
  Status CreateFragmentChild(FourCC childType);
};

// 'moof'. Every child of type 'traf' in `childList` is a CTrackFragmentAtom.
class CMovieFragmentAtom : public CMP4ContainerAtom {
 public:
  explicit CMovieFragmentAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  Status CreateChild(FourCC childType) override;
  Status CreateFragmentHeader();  // one whose fields would reach past its end is dropped
  Status CreateTrackFragment() { return CreateListed<CTrackFragmentAtom>(); }

  // Counts from 0; null past the last. Each call walks `childList`: to visit all track fragments,
  // use ChildrenOfType.
  CTrackFragmentAtom* GetTrackFragment(uint32_t index) const;
  uint32_t GetTrackFragmentCount() const;

  CMovieFragmentHeaderAtom* mfhd = nullptr;
};
