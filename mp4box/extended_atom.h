#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mp4box/base_atom.h"

// 'uuid': a box of a private type. Reading passes over its payload. For writing, the builder sets
// `userType`, chooses a payload with `kind` and fills in that payload's fields:
//
//   'mpg4', 'h264'  the profile records 'FPRF', 'APRF' and 'VPRF'
//   'trak'          'MTDT' metadata of one fixed entry
//   'auth'          'MTDT' metadata: the time zone, the writer's name and two texts
//
// Any other kind has no payload.
class CMP4ExtendedAtom : public CMP4BaseAtom {
 public:
  CMP4ExtendedAtom() : CMP4BaseAtom("uuid"_4cc) {}
  explicit CMP4ExtendedAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  Status SetTextType1(const uint8_t* text, uint32_t length);

  // How far local time is ahead of UTC right now, in two's complement.
  static Status GetTimeZoneMinutes(uint16_t* minutes);

  // Each makes a text entry but for its leading size; sizing or writing the box runs all three. An
  // entry holds 122 characters, and a longer text is MP4_STATUS_INVALID_ARGUMENT.
  Status BuildWriterEntry();
  Status BuildTextType1Entry();
  Status BuildTextType3Entry();

  FourCC kind = 0;

  std::optional<std::string> textType1;  // ends at its first NUL; unset, it becomes "NULL"
  std::string textType3;
  std::vector<uint8_t> writerEntry;
  std::vector<uint8_t> textType1Entry;
  std::vector<uint8_t> textType3Entry;

  uint32_t audioProfileA = 0;
  uint32_t audioProfileB = 0;
  uint32_t audioProfileC = 0;
  uint32_t audioProfileD = 0;
  uint8_t mp4vProfileByte = 0;
  uint32_t videoProfileA = 0;
  uint32_t videoProfileB = 0;
  uint32_t videoProfileC = 0;
  uint32_t videoProfileD = 0;
  uint16_t videoProfileE = 0;
  uint16_t videoProfileF = 0;
  uint16_t videoProfileG = 0;
  uint16_t videoProfileH = 0;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  void WriteProfiles(BodyWriter& body) const;
  void WriteAuthorMetadata(BodyWriter& body);
};
