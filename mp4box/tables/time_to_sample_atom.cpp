#include "mp4box/tables/time_to_sample_atom.h"

#include <algorithm>

#include "mp4box/body_reader.h"

namespace {

bool HasPositiveDelta(const MP4TimeToSampleEntry& entry) {
  return static_cast<int32_t>(entry.sampleDelta) > 0;
}

}  // namespace

Status CMP4TimeToSampleAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.U32(entryCount);
  body.RowsWithinBox<uint32_t>(entries, entryCount);
  RepairDeltas();
  return body.Finish();
}

// A delta that is not positive copies the nearest positive one before it, or becomes 0. Only a
// table that opens with a 0 looks ahead, to its first positive delta.
void CMP4TimeToSampleAtom::RepairDeltas() {
  uint32_t lastGood = 0;
  if (!entries.empty() && entries.front().sampleDelta == 0) {
    const auto firstGood = std::ranges::find_if(entries, HasPositiveDelta);
    if (firstGood != entries.end()) lastGood = firstGood->sampleDelta;
  }
  for (MP4TimeToSampleEntry& entry : entries) {
    if (HasPositiveDelta(entry)) lastGood = entry.sampleDelta;
    entry.sampleDelta = lastGood;
  }
}

Status CMP4CompositionTimeToSampleAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.U32(entryCount);
  body.RowsWithinBox<uint32_t>(entries, entryCount);
  return body.Finish();
}
