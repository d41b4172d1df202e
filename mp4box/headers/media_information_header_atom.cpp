/*
 * Reads a media header by one of two paths that its type selects: children for a 'gmhd', otherwise
 * version, flags and a few fields that are dropped.
 */
#include "mp4box/headers/media_information_header_atom.h"

#include "mp4box/body_reader.h"

Status CMP4MediaInformationHeaderAtom::Read(CMP4BaseStream* stream) {
  if (type == "gmhd"_4cc) return ReadChildren(stream);
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  body.Discard(UnusedFieldsSize());
  return body.Finish();
}

Status CMP4MediaInformationHeaderAtom::ReadChildren(CMP4BaseStream* stream) {
  return GuardAllocation([&] {
    graphicMediaHeader = std::make_unique<CGraphicMediaHeader>(*this);
    const Status status = graphicMediaHeader->Read(stream);
    // Another object reads the children, so this box's own count is set here, and only on success.
    if (status >= 0) bytesRead = GetSize();
    return status;
  });
}

uint64_t CMP4MediaInformationHeaderAtom::UnusedFieldsSize() const {
  switch (type) {
    case "vmhd"_4cc: return 8;  // graphicsmode and opcolor
    case "smhd"_4cc: return 4;  // balance and a reserved field
    default: return 0;
  }
}
