#pragma once

#include <memory>

#include "mp4box/base_atom.h"
#include "mp4box/timecode/graphic_media_header.h"

// 'vmhd', 'smhd', 'sthd', 'nmhd' or QuickTime's 'gmhd'. The type, which tells the kind of media, is
// all that matters of the first four. A built one is a 'vmhd' until it is given another type.
class CMP4MediaInformationHeaderAtom : public CMP4FullAtom {
 public:
  CMP4MediaInformationHeaderAtom() : CMP4FullAtom("vmhd"_4cc) { flags = 1; }
  explicit CMP4MediaInformationHeaderAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // A 'gmhd' has children in place of version and flags. Null for the other types.
  std::unique_ptr<CGraphicMediaHeader> graphicMediaHeader;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  Status ReadChildren(CMP4BaseStream* stream);
  uint64_t UnusedFieldsSize() const;
};
