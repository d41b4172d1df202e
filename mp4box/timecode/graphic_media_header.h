// QuickTime's media header for tracks that are neither video nor sound.
#pragma once

#include <array>

#include "mp4box/container_atom.h"
#include "mp4box/timecode/timecode_atoms.h"

// 'gmin': how the track is drawn and where it is heard.
class CGraphicMediaInfoHeader : public CMP4FullAtom {
 public:
  CGraphicMediaInfoHeader() : CMP4FullAtom("gmin"_4cc) {}
  explicit CGraphicMediaInfoHeader(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;
  Status ReadWithHeader(CMP4BaseStream* stream);

  uint16_t graphicsMode = 0x40;  // dither copy
  std::array<uint16_t, 3> opColor{0x8000, 0x8000, 0x8000};
  uint16_t balance = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// The children of a 'gmhd', owned by its CMP4MediaInformationHeaderAtom. A 'tmcd' among them marks
// a timecode track.
class CGraphicMediaHeader : public CMP4ContainerAtom {
 public:
  CGraphicMediaHeader() : CMP4ContainerAtom("gmhd"_4cc) {}
  explicit CGraphicMediaHeader(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  Status CreateChild(FourCC childType) override;
  Status CreateGraphicInfoHeader() { return CreateListed<CGraphicMediaInfoHeader>(); }
  Status CreateTimecodeDescription() { return CreateListed<CTimecodeSampleDescription>(); }
};
