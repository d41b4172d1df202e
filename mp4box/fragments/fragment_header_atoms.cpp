/*
 * Parses the fragment headers field by field, in the order in which the fields lie in the box.
 */
#include "mp4box/fragments/fragment_header_atoms.h"

#include "mp4box/body_reader.h"

Status CMovieFragmentHeaderAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.U32(sequenceNumber);
  return body.FinishFields();
}

Status CTrackFragmentHeaderAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.U32(trackId);
  // The flags, read above, decide which fields follow. With 0x000022 the track ID is followed by
  // the sample description index and the default sample flags alone, and the others keep their
  // value of 0.
  if (HasBaseDataOffset()) body.U64(baseDataOffset);
  if (HasSampleDescriptionIndex()) body.U32(sampleDescriptionIndex);
  if (HasDefaultSampleDuration()) body.U32(defaultSampleDuration);
  if (HasDefaultSampleSize()) body.U32(defaultSampleSize);
  if (HasDefaultSampleFlags()) body.U32(defaultSampleFlags);
  return body.FinishFields();
}

Status CTrackFragmentDecodeTimeAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.VersionedU64(baseMediaDecodeTime);
  return body.Finish();
}
