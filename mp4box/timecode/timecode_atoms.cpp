#include "mp4box/timecode/timecode_atoms.h"

#include <algorithm>
#include <span>

#include "mp4box/body_reader.h"

Status CTimecodeMediaInformationAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  body.U16(textFont);
  body.U16(textFace);
  body.U16(textSize);

  // The two colours and the name's length follow, in some files behind two reserved bytes. Those
  // are taken to be there unless, without them, the name would end where the box does.
  std::array<uint8_t, 15> stored{};
  std::span fields = std::span(stored).first<13>();
  for (uint8_t& byte : fields) body.U8(byte);
  if (fields.back() != body.Left()) {
    for (uint8_t& byte : std::span(stored).last<2>()) body.U8(byte);
    fields = std::span(stored).last<13>();
  }
  std::ranges::copy(fields.subspan<0, sizeof(Color)>(), textColor.begin());
  std::ranges::copy(fields.subspan<sizeof(Color), sizeof(Color)>(), backgroundColor.begin());

  const uint8_t nameLength = fields.back();
  if (nameLength == 0 || nameLength != body.Left()) return body.Finish();
  return GuardAllocation([&] {
    std::vector<uint8_t> name;
    body.Bytes(name, nameLength);
    if (body.Ok()) fontName.assign(name.begin(), name.end());
    return body.Finish();
  });
}

Status CTimecodeSampleDescription::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  if (body.Left() < kShortHeaderSize) return MP4_STATUS_OK;

  // NOLINTNEXTLINE(bugprone-parent-virtual-call): the header
  body.Account(timecodeInfo.CMP4BaseAtom::Read(stream), 0);
  if (body.Ok()) body.Account(timecodeInfo.Read(stream), timecodeInfo.GetSize());
  return body.Finish();
}
