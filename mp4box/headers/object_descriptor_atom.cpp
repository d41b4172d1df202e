#include "mp4box/headers/object_descriptor_atom.h"

#include "mp4box/body_reader.h"
#include "mp4box/codecs/descriptors.h"

Status CMP4ObjectDescriptorAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  body.Discard(1);  // tag
  ReadDescriptorLength(body);
  body.Discard(4);  // ID and flags, OD profile, scene profile
  body.U8(audioProfileLevel);
  body.U8(visualProfileLevel);
  body.Skip(body.Left());  // graphics profile and ES IDs
  return body.Finish();
}
