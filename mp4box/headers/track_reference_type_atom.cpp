/*
 * Reads the track IDs that fill the box, as many as the source still holds.
 */
#include "mp4box/headers/track_reference_type_atom.h"

#include <algorithm>

#include "mp4box/body_reader.h"

Status CMP4TrackReferenceTypeAtom::Read(CMP4BaseStream* stream) {
  constexpr uint64_t kIdSize = sizeof(uint32_t);
  BodyReader body(*this, *stream);
  // 10 bytes left declare 3 IDs; if the source has 9, 2 are read and 4 bytes discarded.
  const uint64_t declared = (body.Left() + kIdSize - 1) / kIdSize;  // part of an ID is an overrun
  const uint64_t present = std::min(declared, stream->GetRemaining() / kIdSize);
  body.Table<uint32_t>(trackIDs, present);
  body.Discard((declared - present) * kIdSize);
  return body.Finish();
}
