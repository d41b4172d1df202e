/*
 * Keeps all that the box has left as one uninterpreted block.
 */
#include "mp4box/codecs/raw_body_atom.h"

#include "mp4box/body_reader.h"

Status RawBodyAtom::Read(CMP4BaseStream* stream) {
  BodyReader reader(*this, *stream);
  reader.Bytes(body, reader.Left());
  return reader.Finish();
}
