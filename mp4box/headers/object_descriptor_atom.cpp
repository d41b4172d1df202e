#include "mp4box/headers/object_descriptor_atom.h"

#include "mp4box/body_reader.h"

namespace {

// A descriptor's length has up to four bytes; the high bit of each announces another.
void SkipDescriptorLength(BodyReader& body) {
  uint8_t byte = 0x80;
  for (int i = 0; i < 4 && (byte & 0x80) != 0; ++i) body.U8(byte);
}

}  // namespace

Status CMP4ObjectDescriptorAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  body.Discard(1);  // tag
  SkipDescriptorLength(body);
  body.Discard(4);  // ID and flags, OD profile, scene profile
  body.U8(audioProfileLevel);
  body.U8(visualProfileLevel);
  body.Skip(body.Left());
  return body.Finish();
}
