#include "mp4box/timecode/graphic_media_header.h"

Status CGraphicMediaInfoHeader::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  body.U16(graphicsMode);
  for (uint16_t& component : opColor) body.U16(component);
  body.U16(balance);
  body.Discard(2);  // reserved
  return body.Finish();
}

Status CGraphicMediaInfoHeader::ReadWithHeader(CMP4BaseStream* stream) {
  const Status status = CMP4BaseAtom::Read(stream);  // NOLINT(bugprone-parent-virtual-call)
  return status == MP4_STATUS_OK ? Read(stream) : status;
}

Status CGraphicMediaHeader::CreateChild(FourCC childType) {
  switch (childType) {
    case "gmin"_4cc: return CreateGraphicInfoHeader();
    case "tmcd"_4cc: return CreateTimecodeDescription();
    default: return MP4_STATUS_UNSUPPORTED;
  }
}
