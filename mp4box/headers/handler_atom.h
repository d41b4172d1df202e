#pragma once

#include <vector>

#include "mp4box/base_atom.h"

// 'hdlr' (ISO/IEC 14496-12 8.4.3): the kind of a media or of metadata.
class CMP4HandlerReferenceAtom : public CMP4FullAtom {
 public:
  CMP4HandlerReferenceAtom() : CMP4FullAtom("hdlr"_4cc) {}
  explicit CMP4HandlerReferenceAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // Sets the type and name that go with a codec or kind of track under the settings in force; one
  // that has none changes nothing. `variant` matters for 'cfmd' only: 0 names the metadata
  // required, 1 optional, and any other keeps the name.
  Status SetHandler(FourCC codec, uint32_t variant);

  uint32_t preDefined = 0;  // QuickTime's component type
  FourCC handlerType = 0;

  // The stored bytes, with their terminator or QuickTime's length byte. Reading sets the last one
  // to 0, which costs a QuickTime name its last character.
  std::vector<uint8_t> name;

 protected:
  void WriteBody(BodyWriter& body) override;
};
