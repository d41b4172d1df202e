#include "mp4box/timecode/graphic_media_header.h"
#include "mp4box/timecode/timecode_atoms.h"
#include "mp4box/writing/body_writer.h"

void CGraphicMediaInfoHeader::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U16(graphicsMode);
  for (const uint16_t component : opColor) body.U16(component);
  body.U16(balance);
  body.Zeros(2);
}

void CTimecodeMediaInformationAtom::WriteBody(BodyWriter& body) {
  if (fontName.size() > UINT8_MAX) return body.Fail(MP4_STATUS_INVALID_ARGUMENT);
  body.VersionAndFlags(*this);
  body.U16(textFont);
  body.U16(textFace);
  body.U16(textSize);
  body.Zeros(2);
  body.Bytes(textColor);
  body.Bytes(backgroundColor);
  body.U8(static_cast<uint8_t>(fontName.size()));
  body.Text(fontName);
}

void CTimecodeSampleDescription::WriteBody(BodyWriter& body) { body.Box(timecodeInfo); }
