/*
 * Reads 'ftyp' up to its list of brands, which is passed over.
 */
#include "mp4box/headers/file_type_atom.h"

#include "mp4box/body_reader.h"

Status CMP4FileTypeAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.U32(majorBrand);
  body.U32(minorVersion);
  // Whole brands only: with 10 bytes left, 8 are discarded.
  body.Discard(body.Left() / sizeof(FourCC) * sizeof(FourCC));  // compatible_brands
  return body.Finish();
}
