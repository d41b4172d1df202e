#pragma once

#include <vector>

#include "mp4box/base_atom.h"

// A child of 'tref' (ISO/IEC 14496-12 8.3.3): the tracks to which a track refers in the way that
// the box's type names.
class CMP4TrackReferenceTypeAtom : public CMP4BaseAtom {
 public:
  CMP4TrackReferenceTypeAtom() : CMP4BaseAtom("mpod"_4cc) {}
  explicit CMP4TrackReferenceTypeAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  std::vector<uint32_t> trackIDs;

 protected:
  void WriteBody(BodyWriter& body) override;
};
