/*
 * Reads the JP2 header boxes of a Motion JPEG 2000 entry. The container reads each child header
 * itself, builds an 'ihdr' child from it through the pending header, and counts the bytes by the
 * sizes that the headers state.
 */
#include "mp4box/codecs/jpeg2000_atoms.h"

Status CMJ2ImageHeaderAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.U32(height);
  body.U32(width);
  body.U16(numComponents);
  body.U8(bitsPerComponent);
  body.U8(compressionType);
  body.U8(colourspaceUnknown);
  body.U8(intellectualProperty);
  return body.Finish();
}

Status CMJ2ColourSpecificationAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.U8(method);
  body.U8(precedence);
  body.U8(approximation);
  // The method decides the layout of what follows: a 32-bit colour space number, or the start of
  // an ICC profile.
  if (method == kEnumerated) {
    body.U32(enumeratedColourSpace);
  } else {
    body.U8(iccFirstByte);
  }
  return body.Finish();
}

Status CMJ2SpecificBoxAtom::Read(CMP4BaseStream* source) {
  if (bytesRead >= GetSize()) return MP4_STATUS_OK;
  stream = source;
  BodyReader body(*this, *stream);
  while (body.Ok() && body.Left() >= kShortHeaderSize) {
    CMP4BaseAtom header;
    // Counts no bytes yet: they are added below, either within the child's full size or as the
    // header alone.
    body.Account(header.Read(stream), 0);
    if (body.Ok() && header.GetType() == "ihdr"_4cc) {
      body.Account(ReadImageHeader(header), header.GetSize());
    } else {
      body.Account(MP4_STATUS_OK, header.GetBytesRead());
      body.Skip(body.Left());
    }
  }
  return body.Finish();
}

Status CMJ2SpecificBoxAtom::ReadImageHeader(const CMP4BaseAtom& header) {
  // A repeated 'ihdr' replaces the earlier one.
  Drop(ihdr);
  std::unique_ptr<CMJ2ImageHeaderAtom> child;
  pendingHeader = &header;
  const Status status = MakeChild(child);
  // `header` is a local of the loop in Read, so the pointer must not outlive this call.
  pendingHeader = nullptr;
  return child ? Keep(unlistedChildren, std::move(child), ihdr, status) : status;
}

Status CMJ2SpecificBoxAtom::CreateChild(FourCC childType) {
  switch (childType) {
    case "ihdr"_4cc: return CreateImageHeader();
    case "colr"_4cc: return CreateColourSpecification();
    default: return MP4_STATUS_UNSUPPORTED;
  }
}
