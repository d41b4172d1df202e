/*
 * Reads 'hdlr', whose name takes whatever the fixed fields leave of the box.
 */
#include "mp4box/headers/handler_atom.h"

#include "mp4box/body_reader.h"

Status CMP4HandlerReferenceAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  body.U32(preDefined);
  body.U32(handlerType);
  body.Discard(12);  // reserved
  body.Bytes(name, body.Left());
  // back() is undefined on an empty vector.
  if (!name.empty()) name.back() = 0;
  return body.Finish();
}
