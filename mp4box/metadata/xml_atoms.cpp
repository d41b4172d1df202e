/*
 * Reads both forms of 'xml ': one keeps the text, the other takes only version and flags.
 */
#include "mp4box/metadata/xml_atoms.h"

#include "mp4box/body_reader.h"

Status CMP4PlainXMLAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  body.Text(text, body.Left());
  return body.Finish();
}

Status CMP4XMLAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  return body.Finish();
}
