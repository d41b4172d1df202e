// The boxes that say how QuickTime displays a timecode track.
#pragma once

#include <array>
#include <string>

#include "mp4box/base_atom.h"

// 'tcmi'. Its parent holds it by value, so what a file leaves out keeps its default.
class CTimecodeMediaInformationAtom : public CMP4FullAtom {
 public:
  using Color = std::array<uint8_t, 6>;  // as stored: red, green and blue in 16 bits each

  CTimecodeMediaInformationAtom() : CMP4FullAtom("tcmi"_4cc) {}

  Status Read(CMP4BaseStream* stream) override;

  uint16_t textFont = 12;
  uint16_t textFace = 0;
  uint16_t textSize = 12;
  Color textColor{};
  Color backgroundColor{0xFF, 0xFF};

  // Stored behind a length byte: writing more than 255 characters is MP4_STATUS_INVALID_ARGUMENT.
  std::string fontName = "Lucida Grande";

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'tmcd' as a child of 'gmhd', not the sample entry of the same type.
class CTimecodeSampleDescription : public CMP4BaseAtom {
 public:
  static constexpr bool kLeavesTailUnread = true;  // when it has no room for a child

  CTimecodeSampleDescription() : CMP4BaseAtom("tmcd"_4cc) {}
  explicit CTimecodeSampleDescription(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  CTimecodeMediaInformationAtom timecodeInfo;  // the first child, whatever its type

 protected:
  void WriteBody(BodyWriter& body) override;
};
