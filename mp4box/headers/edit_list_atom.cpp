#include "mp4box/headers/edit_list_atom.h"

#include "mp4box/body_reader.h"

namespace {

MP4EditListEntry ReadEdit(BodyReader& body, uint8_t version) {
  MP4EditListEntry edit;
  if (version == 0) {
    body.U32(edit.segmentDuration32);
    body.U32(edit.mediaTime32);
  } else {
    body.U64(edit.segmentDuration64);
    body.U64(edit.mediaTime64);
  }
  body.U16(edit.mediaRateInteger);
  body.U16(edit.mediaRateFraction);
  return edit;
}

}  // namespace

Status CMP4EditListAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.U32(entryCount);
  // Of a count that runs past the box, as some writers leave one too high, the edits that lie
  // wholly within it are read, and the track is placed by them.
  const uint64_t editCount = body.RowCountWithinBox(entryCount, EditSize());
  return GuardAllocation([&] {
    for (uint64_t i = 0; i < editCount && body.Ok(); ++i) {
      const MP4EditListEntry edit = ReadEdit(body, version);
      if (!body.Failed()) entries.push_back(edit);
    }
    return body.Finish();
  });
}
