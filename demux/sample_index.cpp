// The sample index as a whole: its size, the file's summary, and the order of its entries.
#include "demux/sample_index.h"

#include <algorithm>
#include <set>

#include "demux/codecs.h"
#include "demux/huge_pages.h"
#include "demux/movie_parser.h"
#include "demux/sorting.h"
#include "spl/saturate.h"

namespace {

// Without its times, chunks or chunk offsets no sample of a track can be placed; without sizes it
// has none.
bool PlacesSamples(const CMP4SampleTableAtom* table) {
  return table != nullptr && table->stts != nullptr && table->stsc != nullptr &&
         table->stco != nullptr;
}

bool IsUsableTrack(const CMP4TrackAtom& track) {
  const auto handler = static_cast<FourCC>(track.GetHandlerType());
  return track.GetSampleEntry(1) != nullptr && PlacesSamples(track.GetSampleTable()) &&
         (handler == "vide"_4cc || handler == "soun"_4cc || handler == "odsm"_4cc ||
          handler == "sdsm"_4cc);
}

}  // namespace

uint32_t MovieTrack::CountEntries(uint64_t fileSize) const {
  if (sampleEntry == nullptr) return 0;
  const CMP4SampleTableAtom& table = *box.GetSampleTable();
  return IsPcmCodec(sampleEntry->format) ? table.GetChunkCount() : table.GetSampleCount(fileSize);
}

Status CMP4MovieParser::BuildSampleIndex(MP4FileInfo* fileInfo) {
  ListTracks(fileInfo);

  // Tables of a few bytes can claim billions of samples, which no file of this size could hold.
  const uint64_t count = CountSamples();
  if (count == 0 || count > std::min<uint64_t>(fileSize, UINT32_MAX)) {
    return MP4_STATUS_INVALID_DATA;
  }
  sampleIndex = {callbacks, count};
  if (!sampleIndex) return MP4_STATUS_NO_MEMORY;
  if (callbacks.malloc_ex != DefaultMalloc) {
    PrefaultForWriting(sampleIndex.data(), count * sizeof(MP4SampleIndexEntry));
  }

  Status status = IndexMovieTracks();
  if (status >= 0) status = IndexMovieFragments();
  if (status < 0) return status;
  if (std::ranges::none_of(tracks,
                           [](const MovieTrack& t) { return t.summary.sampleCount != 0; })) {
    return MP4_STATUS_INVALID_DATA;  // no track is left with a sample
  }
  std::fill(sampleIndex.begin() + fillPosition, sampleIndex.end(), VacantEntry(vacantTrackId));
  fragments.clear();

  fileInfo->entryCount = static_cast<uint32_t>(count);
  fileInfo->duration = MeasureDurations();
  fileInfo->mediaDataSize = lastMediaDataByte - firstMediaDataStart + 1;
  fileInfo->mediaDataStart = firstMediaDataStart;
  fileInfo->trackCount = static_cast<uint32_t>(tracks.size());
  SortNearlySorted(std::span(sampleIndex), LiesBefore);
  return MP4_STATUS_OK;
}

// Streams and their samples are told apart by the IDs of their tracks. A track without a header,
// or whose ID an earlier track has, as a writer's slip or a damaged header leaves them, is given
// one that no track of the file has: the next above the highest, or past the largest ID the lowest
// that is free. Fragments still find a track by the ID in its header.
void CMP4MovieParser::ListTracks(MP4FileInfo* fileInfo) {
  std::vector<uint32_t> headerIds;
  for (const CMP4TrackAtom* box = movie->GetFirstTrack(); box != nullptr;
       box = movie->GetNextTrack()) {
    if (box->tkhd != nullptr) headerIds.push_back(box->tkhd->trackID);
  }
  std::ranges::sort(headerIds);
  uint32_t latestId = headerIds.empty() ? 0 : headerIds.back();
  const auto unusedId = [&] {
    do {
      ++latestId;
    } while (latestId == 0 || std::ranges::binary_search(headerIds, latestId));
    return latestId;
  };

  std::set<uint32_t> given;
  for (CMP4TrackAtom* box = movie->GetFirstTrack(); box != nullptr && tracks.size() < kMaxTracks;
       box = movie->GetNextTrack()) {
    const bool ownId = box->tkhd != nullptr && given.insert(box->tkhd->trackID).second;
    MP4SampleEntryInfo* sampleEntry = IsUsableTrack(*box) ? box->GetSampleEntry(1) : nullptr;
    MP4TrackSummary& summary = fileInfo->tracks[tracks.size()];
    summary = {.trackId = ownId ? box->tkhd->trackID : unusedId(),
               .handlerType = static_cast<FourCC>(box->GetHandlerType()),
               .sampleEntryType = sampleEntry != nullptr ? sampleEntry->format : 0};
    tracks.push_back({*box, summary, sampleEntry});
    tracks.back().entryCount = tracks.back().CountEntries(fileSize);
  }
  vacantTrackId = unusedId();
}

// A track lasts from where it starts on the movie's time line, which is not before 0, to the latest
// end of its samples; the movie lasts until the latest end of all. Samples that an edit puts before
// the start, such as the priming of AAC, thus add nothing, and a track that starts later, delayed
// or in fragments after a gap, spans all from its first sample on.
double CMP4MovieParser::MeasureDurations() {
  double movieEnd = 0;
  for (MovieTrack& track : tracks) {
    if (track.latestEnd < track.earliestTime) continue;  // it has no sample
    track.summary.duration = std::max(0.0, track.latestEnd - std::max(0.0, track.earliestTime));
    movieEnd = std::max(movieEnd, track.latestEnd);
  }
  return movieEnd;
}

uint64_t CMP4MovieParser::CountSamples() const {
  uint64_t count = 0;
  for (const MovieTrack& track : tracks) count += track.entryCount;
  for (const auto& fragment : fragments) {
    for (const auto* traf : fragment->ChildrenOfType<CTrackFragmentAtom>("traf"_4cc)) {
      if (traf->tfhd == nullptr) continue;  // its samples are not indexed
      count = SPL::SaturatingAdd(count, traf->GetSampleCount());
    }
  }
  return count;
}
