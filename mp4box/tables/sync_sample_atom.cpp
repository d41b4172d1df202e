/*
 * Reads sync sample lists and per-sample dependency bytes. An empty sync list gets the single
 * entry 1 and is flagged by `defaultTable`, by which the sample table ignores it.
 */
#include "mp4box/tables/sync_sample_atom.h"

#include "mp4box/body_reader.h"

Status SyncTableAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.U32(entryCount);
  body.RowsWithinBox<uint32_t>(entries, entryCount);
  defaultTable = entries.empty();  // also of a count whose rows its box has no room for
  if (defaultTable) {
    body.Fail(GuardAllocation([this] {
      entries = {1};
      entryCount = 1;
      return MP4_STATUS_OK;
    }));
  }
  return body.Finish();
}

Status CMP4PicTypeAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  if (GetSettings().layoutOption7 != 0) {
    body.U32(count);
  } else {
    // Without a stored count, each byte left in the box stands for one sample.
    count = static_cast<uint32_t>(body.Left());
  }
  body.RowsWithinBox<uint8_t>(dependencyBytes, count);
  return body.Finish();
}
