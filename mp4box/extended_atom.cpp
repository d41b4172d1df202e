/*
 * Passes over the whole payload of the box and stores nothing.
 */
#include "mp4box/extended_atom.h"

#include "mp4box/body_reader.h"

Status CMP4ExtendedAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.Skip(body.Left());
  return body.FinishFields();
}
