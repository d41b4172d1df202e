/*
 * Fills the 32-bit or the 64-bit offset vector, as the box type decides, with the rows inside the
 * box.
 */
#include "mp4box/tables/chunk_offset_atom.h"

#include "mp4box/body_reader.h"

Status CMP4ChunkOffsetAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.U32(entryCount);
  if (type == "co64"_4cc) {
    body.RowsWithinBox<uint64_t>(offsets64, entryCount);
  } else {
    body.RowsWithinBox<uint32_t>(offsets32, entryCount);
  }
  return body.Finish();
}
