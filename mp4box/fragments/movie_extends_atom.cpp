/*
 * Parses the defaults for fragment samples and the duration of the fragmented movie, and maps both
 * child types to their creators, which the container's read loop reaches through CreateChild; a
 * type answered with MP4_STATUS_UNSUPPORTED is skipped there.
 */
#include "mp4box/fragments/movie_extends_atom.h"

Status CTrackExtendsAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  body.U32(trackId);
  body.U32(defaultSampleDescriptionIndex);
  body.U32(defaultSampleDuration);
  body.U32(defaultSampleSize);
  body.U32(defaultSampleFlags);
  return body.Finish();
}

Status CMovieExtendsHeaderAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  body.VersionedU64(fragmentDuration);
  return body.FinishFields();
}

Status CMovieExtendsAtom::CreateChild(FourCC childType) {
  switch (childType) {
    case "trex"_4cc: return CreateTrackExtends();
    case "mehd"_4cc: return CreateMovieExtendsHeader();
    default: return MP4_STATUS_UNSUPPORTED;
  }
}
