#include "mp4box/tables/time_to_sample_atom.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "mp4box/body_reader.h"

namespace {

bool HasPositiveDelta(const MP4TimeToSampleEntry& entry) {
  return static_cast<int32_t>(entry.sampleDelta) > 0;
}

}  // namespace

uint32_t MostCommonDuration(std::span<const MP4TimeToSampleEntry> runs) {
  // Each run's duration, with the samples of all runs of that duration counted at the first. Runs
  // of one duration keep their order by their place, not by a stable sort, which would ask for a
  // buffer and carry on unnoticed without one.
  std::vector<size_t> order(runs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::ranges::sort(order, {}, [&](size_t i) { return std::pair(runs[i].sampleDelta, i); });
  uint32_t common = 0;
  uint64_t most = 0;
  size_t commonFirst = SIZE_MAX;
  for (auto run = order.begin(); run != order.end();) {
    const uint32_t duration = runs[*run].sampleDelta;
    const size_t first = *run;
    uint64_t samples = 0;
    for (; run != order.end() && runs[*run].sampleDelta == duration; ++run) {
      samples += runs[*run].sampleCount;
    }
    if (duration != 0 && samples != 0 &&
        (samples > most || (samples == most && first < commonFirst))) {
      most = samples;
      common = duration;
      commonFirst = first;
    }
  }
  return common;
}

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
