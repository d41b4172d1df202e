// How a stream answers a seek request.
#include <algorithm>

#include "demux/stream_info.h"
#include "demux/track_lookup.h"
#include "spl/time_units.h"

namespace {

// The last of `entries` that belongs to the track and lies at `offset`, or null. Another track may
// have an entry there too, when one of the two is empty or both share their bytes.
const MP4SampleIndexEntry* FindAtOffset(SampleIndexView entries, uint32_t trackId,
                                        uint64_t offset) {
  // Needs entries sorted by offset. The loop walks back from the first entry beyond it: with
  // offsets 100, 200, 200, 300 and 200 wanted, it starts at position 3 and looks at 2, then 1.
  auto end = std::ranges::upper_bound(entries, offset, {}, &MP4SampleIndexEntry::fileOffset);
  for (; end != entries.begin() && end[-1].fileOffset == offset; --end) {
    if (end[-1].trackId == trackId) return &end[-1];
  }
  return nullptr;
}

// Runs before the search, so that a failed one leaves a sync time of -1. The wanted time and
// sample number are still to be read, and stay.
void ClearAnswer(MP4SeekRequest& request) {
  request.syncPresentationNumber = request.syncDecodeNumber = 0;
  request.presentationNumber = request.decodeNumber = 0;
  request.syncTime = -1;
}

void AnswerFound(MP4SeekRequest& request, const MP4SampleIndexEntry& entry,
                 uint32_t samplesPerFrame) {
  // Where two samples make a frame, samples 6 and 7 both report frame 3.
  request.presentationNumber = entry.presentationNumber / samplesPerFrame;
  request.decodeNumber = entry.decodeNumber / samplesPerFrame;
  // Overwrites the wanted time, so the search must be over by now: 1.5 s comes back as 15,000,000.
  request.time = static_cast<double>(entry.stamp);  // as the sample is stamped
  request.fileOffset = entry.fileOffset;
}

void AnswerSync(MP4SeekRequest& request, const MP4SampleIndexEntry& entry,
                uint32_t samplesPerFrame) {
  request.syncPresentationNumber = entry.presentationNumber / samplesPerFrame;
  request.syncDecodeNumber = entry.decodeNumber / samplesPerFrame;
  request.syncTime = static_cast<double>(entry.stamp);
  request.syncOffset = entry.fileOffset;
}

}  // namespace

// A time above 0 decides, otherwise the sample number does. When nothing is found, `seekOffset`
// and `seekEntry` keep their values.
Status CStreamInfoAudio::Seek(MP4SeekRequest* request) {
  ClearAnswer(*request);
  const MP4SampleIndexEntry* found = nullptr;
  uint64_t firstFrame = 0;
  uint64_t wantedFrame = 0;
  if (request->time > 0) {
    found = lookup->FindLastingBeyond(request->time);
  } else if (description.pcmMode != 0) {
    wantedFrame = request->sampleNumber;
    const TrackLookup::Chunk chunk = lookup->FindChunk(wantedFrame, description.sampleCount);
    firstFrame = chunk.firstFrame;
    found = lookup->FindByPresentationNumber(chunk.number);
  } else {
    found = lookup->FindByPresentationNumber(request->sampleNumber);
  }
  if (found == nullptr) return MP4_STATUS_NOT_FOUND;

  seekOffset = found->fileOffset;
  seekEntry = PositionOf(*found);
  AnswerFound(*request, *found, 1);
  AnswerSync(*request, *found, 1);
  // Until here the answer holds the chunk's number. With chunks of 1,024 frames, a seek to frame
  // 3,000 finds chunk 2 and reports 2,048 as the sync number and 3,000 as the wanted one.
  if (description.pcmMode != 0) {  // its numbers count frames, and a seek by time reports none
    request->syncPresentationNumber = request->syncDecodeNumber = static_cast<uint32_t>(firstFrame);
    request->presentationNumber = request->decodeNumber = static_cast<uint32_t>(wantedFrame);
  }
  return MP4_STATUS_OK;
}

namespace demux_mp4 {

// The position counts the entries of all tracks, and is left alone when nothing is found.
Status CStreamInfoBase::FindEntryBySample(uint64_t number, uint64_t* position) {
  const MP4SampleIndexEntry* found = lookup->FindByPresentationNumber(number);
  if (found == nullptr) return MP4_STATUS_NOT_FOUND;
  *position = PositionOf(*found);
  return MP4_STATUS_OK;
}

const MP4SampleIndexEntry* CStreamInfoVideo::FindEntryByTime(const MP4SeekRequest* request) {
  const MP4SampleIndexEntry* found = lookup->FindFrameNear(request->time, SamplesPerFrame());
  // The last picture stands for the times after it as long as a picture lasts on average.
  const double reach = description.meanSampleDuration / kTimeUnitsPerSecond + kTimeTolerance;
  // At a mean of 400,000 units, or 0.04 s, a last picture at 10 s still answers 10.03 s.
  return found != nullptr && request->time <= found->time + reach ? found : nullptr;
}

const MP4SampleIndexEntry* CStreamInfoVideo::FindTarget(const MP4SeekRequest* request,
                                                        bool byTime) {
  if (byTime) return FindEntryByTime(request);
  // The limit keeps the product below from overflowing; with two samples to a frame, frame 5
  // starts at sample 10.
  if (request->sampleNumber > UINT32_MAX) return nullptr;
  uint64_t position = 0;
  const Status status = FindEntryBySample(request->sampleNumber * SamplesPerFrame(), &position);
  return status == MP4_STATUS_OK ? &indexEntries[position] : nullptr;
}

Status CStreamInfoVideo::Seek(MP4SeekRequest* request) {
  ClearAnswer(*request);
  const MP4SampleIndexEntry* target = FindTarget(request, request->time > 0);
  if (target == nullptr) return MP4_STATUS_NOT_FOUND;
  if (target->syncOffset != 0) seekOffset = target->syncOffset;
  AnswerFound(*request, *target, SamplesPerFrame());

  // Includes the target, which may itself be the sync sample, but no later entry at the same
  // offset.
  const SampleIndexView upToTarget = indexEntries.first(PositionOf(*target) + size_t{1});
  const MP4SampleIndexEntry* sync = FindAtOffset(upToTarget, target->trackId, seekOffset);
  if (sync == nullptr) return MP4_STATUS_NOT_FOUND;

  // An exact seek continues at the target, while `seekOffset` stays at the sync sample, where
  // decoding has to start.
  seekEntry = PositionOf(request->exact != 0 ? *target : *sync);
  AnswerSync(*request, *sync, SamplesPerFrame());
  return MP4_STATUS_OK;
}

// Only answers: unlike Seek, it leaves `seekOffset` and `seekEntry` alone. The sync picture is
// reported as the target too.
Status CStreamInfoVideo::SeekToSync(MP4SeekRequest* request) {
  ClearAnswer(*request);
  const MP4SampleIndexEntry* target = FindTarget(request, request->time != 0);
  if (target == nullptr) return MP4_STATUS_NOT_FOUND;
  const MP4SampleIndexEntry* sync =
      request->forward != 0 ? lookup->FindSyncAfter(*target) : lookup->FindSyncBefore(*target);
  if (sync == nullptr) return MP4_STATUS_NOT_FOUND;
  AnswerFound(*request, *sync, SamplesPerFrame());
  AnswerSync(*request, *sync, SamplesPerFrame());
  return MP4_STATUS_OK;
}

}  // namespace demux_mp4
