/*
 * Reads the three headers field by field in stored order, with two shared helpers for the parts
 * whose width depends on the version. VersionAndFlags must therefore run before either helper, or
 * the fields would be read at the wrong width.
 */
#include "mp4box/headers/timed_header_atoms.h"

#include "mp4box/body_reader.h"

void TimedHeaderAtom::ReadTimes(BodyReader& body) {
  if (version == 0) {
    body.U32(creationTime32);
    body.U32(modificationTime32);
  } else {
    body.U64(creationTime64);
    body.U64(modificationTime64);
  }
}

// Apart from ReadTimes because other fields lie between: the time scale in 'mvhd' and 'mdhd', the
// track ID and a reserved word in 'tkhd'.
void TimedHeaderAtom::ReadDuration(BodyReader& body) {
  if (version == 0) {
    body.U32(duration32);
  } else {
    body.U64(duration64);
  }
}

Status CMP4MovieHeaderAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  ReadTimes(body);
  body.U32(timescale);
  ReadDuration(body);
  body.Fixed16_16(rate);
  body.Fixed8_8(volume);
  body.Discard(10);  // reserved
  // The 36 bytes must still be consumed for the next fields to be read from their place.
  body.Discard(sizeof matrix);
  for (uint32_t& word : preDefined) body.U32(word);
  body.U32(nextTrackID);
  return body.Finish();
}

Status CMP4TrackHeaderAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  ReadTimes(body);
  body.U32(trackID);
  body.Discard(4);  // reserved
  ReadDuration(body);
  body.Discard(8);  // reserved
  body.U16(layer);
  body.U16(alternateGroup);
  body.Fixed8_8(volume);
  body.Discard(2);  // reserved
  body.Discard(sizeof matrix);
  body.U32(width);
  body.U32(height);
  return body.Finish();
}

Status CMP4MediaHeaderAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  ReadTimes(body);
  body.U32(timescale);
  ReadDuration(body);
  body.U16(language);
  body.U16(preDefined);
  return body.Finish();
}
