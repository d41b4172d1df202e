// Indexes the samples that the movie box lists.
#include <algorithm>
#include <utility>

#include "demux/codecs.h"
#include "demux/movie_parser.h"
#include "demux/sorting.h"
#include "spl/saturate.h"

namespace {

uint32_t GetTimescale(const CMP4TrackAtom& track) {
  constexpr uint32_t kQuickTimeDefault = 600;
  if (const uint32_t timescale = track.GetMediaTimescale(); timescale != 0) return timescale;
  const uint32_t rate = track.GetSampleRate();
  return rate != 0 ? rate : kQuickTimeDefault;
}

// Its leading empty edits delay a track, and the first edit of its media, at normal speed, starts
// the media at that edit's media time (ISO/IEC 14496-12 8.6.6). The edits after that are not
// applied: every sample keeps its place on the media's time line.
TrackPlacement PlaceTrack(const CMP4TrackAtom& track) {
  const CMP4EditListAtom* list = track.edts != nullptr ? track.edts->elst : nullptr;
  const uint32_t timescale = track.GetMediaTimescale();
  if (list == nullptr || list->version > 1 || timescale == 0) return {};

  TrackPlacement placement;
  uint64_t emptyDuration = 0;
  for (uint32_t i = 0; i < list->GetEntryCount(); ++i) {
    const MP4EditListEntry& edit = *list->GetEntry(i);
    const uint64_t duration = list->version == 0 ? edit.segmentDuration32 : edit.segmentDuration64;
    const int64_t mediaTime = list->version == 0 ? edit.mediaTime32 : edit.mediaTime64;
    if (mediaTime == -1) {
      emptyDuration = SPL::SaturatingAdd(emptyDuration, duration);
      continue;
    }
    if (mediaTime >= 0 && edit.mediaRateInteger == 1) {
      placement.mediaStart = mediaTime;
      placement.edited = true;
    }
    break;
  }
  placement.delay = emptyDuration;
  return placement;
}

// The bytes that arrive during the mean initial delay at the mean rate.
uint32_t EstimateSampleSize(const CProgressiveDownloadInfAtom* box) {
  if (box == nullptr || box->entries.empty()) return 0;
  double rates = 0;
  double delays = 0;
  for (const auto& entry : box->entries) {
    rates += entry.rate;
    delays += entry.initialDelay;
  }
  const auto count = static_cast<double>(box->entries.size());
  return SPL::TruncateTo<uint32_t>(delays / count / 1000 * (rates / count));
}

// The bits of a PCM sample where its format implies them, whatever the entry says. The compressed
// formats count as 1.
uint16_t PcmSampleBits(const MP4SampleEntryInfo& entry) {
  switch (entry.format) {
    case "in24"_4cc: return 24;
    case "in32"_4cc:
    case "fl32"_4cc: return 32;
    case "fl64"_4cc: return 64;
    default: return IsLinearPcmCodec(entry.format) ? entry.sampleSize : 1;
  }
}

uint32_t PcmFrameSize(const MP4SampleEntryInfo& entry) {
  return (entry.sampleSize + 7U) / 8 * entry.channelCount;
}

uint32_t PcmChunkSize(const MP4SampleEntryInfo& entry, uint32_t frames) {
  if (!IsAdpcmCodec(entry.format)) return frames * PcmFrameSize(entry);
  const bool wholePackets =
      entry.version == 1 && entry.samplesPerPacket != 0 && frames % entry.samplesPerPacket == 0;
  return wholePackets ? frames / entry.samplesPerPacket * entry.bytesPerFrame : frames;
}

struct PcmChunk {
  uint32_t frames = 0;
  uint32_t size = 0;
};

// Mostly a sample of PCM is one frame, so that a chunk holds a frame for each of its samples,
// whatever size the table gives them. Some writers make a sample of many frames: such a chunk is as
// long as its samples, and but for ADPCM its frames follow from its bytes.
PcmChunk MeasurePcmChunk(CMP4SampleTableAtom& table, const MP4SampleEntryInfo& entry,
                         uint64_t firstSample, uint32_t samples) {
  const PcmChunk framePerSample{samples, PcmChunkSize(entry, samples)};
  const uint32_t frameSize = PcmFrameSize(entry);
  const uint64_t lastSample = firstSample + samples - 1;
  if (IsAdpcmCodec(entry.format) || frameSize == 0 || lastSample > UINT32_MAX) {
    return framePerSample;
  }
  uint64_t offset = 0;
  uint32_t size = 0;
  if (table.GetSampleOffsetInChunk(static_cast<uint32_t>(lastSample),
                                   static_cast<uint32_t>(firstSample), &offset, &size) < 0) {
    return framePerSample;
  }
  const uint64_t bytes = offset + size;
  if (bytes <= uint64_t{samples} * frameSize || bytes > UINT32_MAX) return framePerSample;
  return {static_cast<uint32_t>(bytes / frameSize), static_cast<uint32_t>(bytes)};
}

// What a track's entries add up to, kept apart from the track while they are written, so that the
// compiler need not take the track's fields for the entries' and reload them at every entry.
struct TrackTally {
  explicit TrackTally(const MovieTrack& track)
      : totalBytes(track.summary.totalBytes),
        totalDuration(track.summary.totalDuration),
        maxSampleSize(track.summary.maxSampleSize),
        smallestOffset(track.smallestOffset),
        earliestTime(track.earliestTime),
        latestEnd(track.latestEnd) {}

  void Account(const MP4SampleIndexEntry& entry) {
    totalBytes += entry.size;
    totalDuration += entry.duration;
    maxSampleSize = std::max(maxSampleSize, entry.size);
    smallestOffset = std::min(smallestOffset, entry.fileOffset);
  }

  // Gives the entry its times, its place on the track's time line, which the track spans.
  void Place(MP4SampleIndexEntry& entry, TrackTimeLine::Place place) {
    entry.time = place.seconds;
    entry.stamp = place.units;
    earliestTime = std::min(earliestTime, entry.time);
    latestEnd = std::max(latestEnd, entry.time + entry.duration);
  }

  void StoreIn(MovieTrack& track) const {
    track.summary.totalBytes = totalBytes;
    track.summary.totalDuration = totalDuration;
    track.summary.maxSampleSize = maxSampleSize;
    track.smallestOffset = smallestOffset;
    track.earliestTime = earliestTime;
    track.latestEnd = latestEnd;
  }

  uint64_t totalBytes;
  double totalDuration;
  uint32_t maxSampleSize;
  uint64_t smallestOffset;
  double earliestTime;
  double latestEnd;
};

// A picture that is shown before the sync sample that precedes it leads an open GOP: it refers to
// the GOP before, where its decoding has to start.
void GovernLeadingPictures(const MP4SampleIndex& index, std::span<const uint32_t> decodeOrder) {
  const MP4SampleIndexEntry* latestSync = nullptr;
  const MP4SampleIndexEntry* earlierSync = nullptr;
  for (const uint32_t position : decodeOrder) {
    MP4SampleIndexEntry& entry = index[position];
    if (entry.isSync) {
      earlierSync = std::exchange(latestSync, &entry);
    } else if (earlierSync != nullptr &&
               entry.presentationNumber < latestSync->presentationNumber) {
      entry.syncOffset = earlierSync->fileOffset;
    }
  }
}

}  // namespace

// Merges a track, as its entries come, with the tracks before it. Those lie at the end of a stretch
// of the index whose start is the room for this one, so that nothing is overwritten before it is
// read. An ordinary file thus needs no sorting afterwards, and no second index.
class CMP4MovieParser::TrackMerger {
 public:
  TrackMerger(std::span<MP4SampleIndexEntry> index, size_t start, size_t room)
      : entries(index), written(start), earlier(start + room) {}

  // Gives the entry's position, which holds until the next track is merged.
  uint32_t Add(const MP4SampleIndexEntry& entry) {
    while (earlier < entries.size() && !LiesBefore(entry, entries[earlier])) {
      entries[written++] = entries[earlier++];
    }
    entries[written] = entry;
    return static_cast<uint32_t>(written++);
  }

  void ClearUnusedRoom(uint32_t vacantId) {
    std::ranges::fill(entries.subspan(written, earlier - written), VacantEntry(vacantId));
  }

 private:
  std::span<MP4SampleIndexEntry> entries;
  size_t written;
  size_t earlier;  // the next entry of the earlier tracks
};

// A track whose tables fail part of the way keeps the samples before that, wherever it stands; only
// a lack of memory fails the open.
Status CMP4MovieParser::IndexMovieTracks() {
  for (const MovieTrack& track : tracks) fillPosition += track.entryCount;
  size_t start = fillPosition;
  const uint32_t movieTimescale = movie->mvhd != nullptr ? movie->mvhd->timescale : 0;
  soleTrack = std::ranges::count_if(tracks, [](const MovieTrack& track) {
                return track.sampleEntry != nullptr;
              }) == 1;

  for (MovieTrack& track : tracks) {
    if (track.sampleEntry == nullptr) continue;
    const uint32_t room = track.entryCount;
    start -= room;
    TrackMerger merger({sampleIndex.data(), fillPosition}, start, room);
    CMP4SampleTableAtom& table = *track.box.GetSampleTable();
    const TrackPlacement placement = PlaceTrack(track.box);
    track.timeLine = {GetTimescale(track.box), placement.mediaStart, placement.delay,
                      movieTimescale};
    table.SetSequentialAccess(true);
    Status status = MP4_STATUS_OK;
    if (IsPcmCodec(track.sampleEntry->format)) {
      BuildPcmSampleIndex(track, merger);
    } else {
      status = BuildTrackSampleIndex(track, merger, placement);
    }
    merger.ClearUnusedRoom(vacantTrackId);
    table.SetSequentialAccess(false);
    if (status == MP4_STATUS_NO_MEMORY) return status;
  }
  return MP4_STATUS_OK;
}

// Composition offsets place each picture later than its decoding (ISO/IEC 14496-12 8.6.1.3), and
// an edit usually takes the first offset back off. One that starts the media at time 0 leaves that
// to the reader, as does a track without an edit that is the only one of its movie: such a track
// starts with its first picture shown. Beside other tracks, one without an edit keeps its place,
// which is theirs too.
Status CMP4MovieParser::BuildTrackSampleIndex(MovieTrack& track, TrackMerger& merger,
                                              const TrackPlacement& placement) {
  CMP4SampleTableAtom& table = *track.box.GetSampleTable();
  const double timescale = GetTimescale(track.box);
  const bool isVideo = track.summary.handlerType == "vide"_4cc;
  const uint32_t count = track.entryCount;
  const uint32_t offsetRuns = table.ctts != nullptr ? table.ctts->entryCount : 0;
  const bool reordered = count != 0 && offsetRuns >= 2;
  const bool movesToStart = placement.mediaStart == 0 && (placement.edited || soleTrack);
  // A single offset delays every picture alike, which moving to the start would take back off.
  const bool offsetsApply = reordered || (offsetRuns == 1 && !movesToStart);
  const bool movesToFirstPicture = movesToStart && reordered;
  HostBlock<uint32_t> positions;
  if (reordered) positions = {callbacks, count};
  if (reordered && !positions) return MP4_STATUS_NO_MEMORY;

  Status status = MP4_STATUS_OK;
  uint64_t fallbackSyncOffset = 0;   // pictures ahead of the first listed sync sample
  int64_t earliestTime = INT64_MAX;  // in the media's timescale, of a track that moves there
  const TrackTimeLine timeLine = track.timeLine;
  uint64_t decodeTime = track.nextDecodeTime;
  uint64_t syncOffset = track.syncOffset;
  TrackTally tally(track);
  uint32_t number = 0;
  for (; number < count; ++number) {
    MP4SampleIndexEntry entry{};
    double ticks = 0;
    status = table.GetNextSampleInfo(&entry.fileOffset, &entry.syncOffset, &entry.size, &ticks);
    if (status < 0) break;
    if (isVideo && entry.syncOffset == 0) {
      if (number == 0) fallbackSyncOffset = entry.fileOffset;
      entry.syncOffset = fallbackSyncOffset;
    }
    entry.trackId = track.summary.trackId;
    entry.decodeNumber = entry.presentationNumber = number;
    entry.isSync = number == 0 || entry.fileOffset == entry.syncOffset;
    entry.duration = ticks / timescale;
    const int32_t offset = offsetsApply ? table.ctts->GetNextOffset(number + 1) : 0;
    if (movesToFirstPicture) {
      entry.stamp = TrackTimeLine::MediaTime(decodeTime, offset);  // until the start is known
      earliestTime = std::min(earliestTime, entry.stamp);
    } else {
      tally.Place(entry, timeLine.At(decodeTime, offset));
    }

    const uint32_t position = merger.Add(entry);
    if (reordered) positions[number] = position;
    tally.Account(entry);
    if (entry.isSync) syncOffset = entry.fileOffset;
    decodeTime += SPL::TruncateTo<uint32_t>(ticks);
  }
  tally.StoreIn(track);
  track.nextDecodeTime = decodeTime;
  track.syncOffset = syncOffset;
  track.summary.sampleCount = number;
  if (track.summary.maxSampleSize == 0) {
    track.summary.maxSampleSize = EstimateSampleSize(progressiveDownload.get());
  }
  if (number == 0) return status;

  // The fragments that follow, which carry their offsets, move alike.
  if (movesToFirstPicture) {
    track.timeLine.MoveStart(earliestTime);
    PlaceEntries(track, std::span(positions).first(number));
  }
  if (movesToStart && offsetRuns == 1) track.timeLine.MoveStart(table.ctts->GetNextOffset(1));
  if (!reordered) return status;
  RetimeSamples(std::span(positions).first(number));
  return MP4_STATUS_OK;
}

// A chunk that states no samples has the frames and bytes of the chunk before it.
void CMP4MovieParser::BuildPcmSampleIndex(MovieTrack& track, TrackMerger& merger) {
  CMP4SampleTableAtom& table = *track.box.GetSampleTable();
  const double timescale = GetTimescale(track.box);
  track.sampleEntry->sampleSize = PcmSampleBits(*track.sampleEntry);

  uint64_t firstSample = 1;
  PcmChunk chunk;
  TrackTally tally(track);
  for (uint32_t number = 0; number < table.GetChunkCount(); ++number) {
    MP4SampleIndexEntry entry{};
    uint32_t samples = 0;
    table.GetChunkInfo(number + 1, &entry.fileOffset, &samples);
    if (samples != 0) chunk = MeasurePcmChunk(table, *track.sampleEntry, firstSample, samples);
    if (chunk.frames == 0) break;
    firstSample += samples;
    entry.trackId = track.summary.trackId;
    entry.decodeNumber = entry.presentationNumber = number;
    entry.frameCount = chunk.frames;
    entry.size = chunk.size;
    entry.duration = chunk.frames / timescale;
    tally.Place(entry, track.timeLine.At(track.nextDecodeTime, 0));
    merger.Add(entry);
    tally.Account(entry);
    track.summary.sampleCount += chunk.frames;
    track.nextDecodeTime += chunk.frames;
  }
  tally.StoreIn(track);
}

// Gives a track's entries, which hold their media times, their times once its start is known.
void CMP4MovieParser::PlaceEntries(MovieTrack& track, std::span<const uint32_t> positions) {
  const TrackTimeLine timeLine = track.timeLine;
  TrackTally tally(track);
  for (const uint32_t position : positions) {
    MP4SampleIndexEntry& entry = sampleIndex[position];
    tally.Place(entry, timeLine.At(entry.stamp));
  }
  tally.StoreIn(track);
}

// Numbers a track's entries in the order of their times; equal ones keep their decode order, in
// which the positions ascend.
void CMP4MovieParser::RetimeSamples(std::span<uint32_t> positions) {
  SortNearlySorted(positions, [this](uint32_t a, uint32_t b) {
    return sampleIndex[a].time < sampleIndex[b].time;
  });
  uint32_t number = 0;
  for (const uint32_t position : positions) sampleIndex[position].presentationNumber = number++;

  SortNearlySorted(positions);
  GovernLeadingPictures(sampleIndex, positions);
}
