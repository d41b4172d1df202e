#include "mp4box/fragments/movie_extends_atom.h"
#include "mp4box/writing/body_writer.h"

void CTrackExtendsAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(trackId);
  body.U32(defaultSampleDescriptionIndex);
  body.U32(defaultSampleDuration);
  body.U32(defaultSampleSize);
  body.U32(defaultSampleFlags);
}

void CMovieExtendsHeaderAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  if (version == 1) {
    body.U64(fragmentDuration);
  } else {
    body.U32(static_cast<uint32_t>(fragmentDuration));
  }
}
