// The sample index as a whole: its size, the file's summary, and the order of its entries.
#include "demux/sample_index.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

#include "demux/codecs.h"
#include "demux/movie_parser.h"
#include "spl/saturate.h"

namespace {

using Entries = std::span<MP4SampleIndexEntry>;
using Order = std::span<uint32_t>;

bool IsUsableTrack(const CMP4TrackAtom& track) {
  const auto handler = static_cast<FourCC>(track.GetHandlerType());
  return track.GetSampleEntry(1) != nullptr && (handler == "vide"_4cc || handler == "soun"_4cc ||
                                                handler == "odsm"_4cc || handler == "sdsm"_4cc);
}

// An empty sample goes first at its offset: once another has been delivered, it would lie behind.
bool LiesBefore(const MP4SampleIndexEntry& a, const MP4SampleIndexEntry& b) {
  return a.fileOffset != b.fileOffset ? a.fileOffset < b.fileOffset : a.size == 0 && b.size != 0;
}

// The end of each stretch of entries that is in order already, as those of one track normally are.
std::vector<uint32_t> FindRunEnds(Entries entries) {
  std::vector<uint32_t> ends;
  for (auto end = entries.begin(); end != entries.end();) {
    end = std::is_sorted_until(end, entries.end(), LiesBefore);
    ends.push_back(static_cast<uint32_t>(end - entries.begin()));
  }
  return ends;
}

// Merges neighbouring runs until one is left, and gives the positions of the entries in sorted
// order. That lies in one of the two tables.
Order MergeRuns(Entries entries, std::vector<uint32_t> ends, Order order, Order spare) {
  const auto before = [entries](uint32_t a, uint32_t b) {
    return LiesBefore(entries[a], entries[b]);
  };
  std::iota(order.begin(), order.end(), 0);
  for (; ends.size() > 1; std::swap(order, spare)) {
    uint32_t begin = 0;
    for (size_t i = 0; i < ends.size(); i += 2) {
      const uint32_t middle = ends[i];
      const uint32_t end = ends[std::min(i + 1, ends.size() - 1)];
      std::merge(order.begin() + begin, order.begin() + middle, order.begin() + middle,
                 order.begin() + end, spare.begin() + begin, before);
      begin = ends[i / 2] = end;
    }
    ends.resize((ends.size() + 1) / 2);
  }
  return order;
}

// Moves each entry once, following the cycles of the permutation, which it uses up.
void Rearrange(Entries entries, Order order) {
  for (uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    const MP4SampleIndexEntry displaced = entries[start];
    uint32_t hole = start;
    for (; order[hole] != start; hole = std::exchange(order[hole], hole)) {
      entries[hole] = entries[order[hole]];
    }
    entries[hole] = displaced;
    order[hole] = hole;
  }
}

}  // namespace

Status CMP4MovieParser::BuildSampleIndex(MP4FileInfo* fileInfo) {
  ListTracks(fileInfo);

  // Tables of a few bytes can claim billions of samples, which no file of this size could hold.
  const uint64_t count = CountSamples();
  if (count == 0 || count > std::min<uint64_t>(fileSize, UINT32_MAX))
    return MP4_STATUS_INVALID_DATA;
  sampleIndex = {callbacks, count};
  if (!sampleIndex) return MP4_STATUS_NO_MEMORY;

  Status status = IndexMovieTracks();
  if (status >= 0) status = IndexMovieFragments();
  if (status < 0) return status;
  std::fill(sampleIndex.begin() + fillPosition, sampleIndex.end(), MP4SampleIndexEntry{});
  fragments.clear();

  std::set<uint32_t> trackIds;
  for (const MovieTrack& track : tracks) trackIds.insert(track.summary.trackId);
  fileInfo->entryCount = static_cast<uint32_t>(count);
  fileInfo->duration = longestDuration;
  fileInfo->mediaDataSize = lastMediaDataByte - firstMediaDataStart + 1;
  fileInfo->mediaDataStart = firstMediaDataStart;
  fileInfo->trackCount = static_cast<uint32_t>(trackIds.size());
  return SortSampleIndex();
}

void CMP4MovieParser::ListTracks(MP4FileInfo* fileInfo) {
  for (CMP4TrackAtom* box = movie->GetFirstTrack(); box != nullptr && tracks.size() < kMaxTracks;
       box = movie->GetNextTrack()) {
    MP4SampleEntryInfo* sampleEntry = IsUsableTrack(*box) ? box->GetSampleEntry(1) : nullptr;
    MP4TrackSummary& summary = fileInfo->tracks[tracks.size()];
    summary = {.trackId = static_cast<uint32_t>(box->GetTrackID()),
               .handlerType = static_cast<FourCC>(box->GetHandlerType()),
               .sampleEntryType = sampleEntry != nullptr ? sampleEntry->format : 0};
    tracks.push_back({*box, summary, sampleEntry});
  }
}

uint64_t CMP4MovieParser::CountSamples() const {
  uint64_t count = 0;
  for (const MovieTrack& track : tracks) {
    if (track.sampleEntry == nullptr) continue;
    const CMP4SampleTableAtom& table = *track.box.GetSampleTable();
    count += IsPcmCodec(track.sampleEntry->format) ? table.GetChunkCount() : table.GetSampleCount();
  }
  for (const auto& fragment : fragments) {
    for (const auto* traf : fragment->ChildrenOfType<CTrackFragmentAtom>("traf"_4cc)) {
      count = SPL::SaturatingAdd(count, traf->GetSampleCount());
    }
  }
  return count;
}

// A stable merge sort of positions. Entries are large, so that sorting them directly would either
// move each many times or need a second index.
Status CMP4MovieParser::SortSampleIndex() {
  const Entries entries(sampleIndex);
  std::vector<uint32_t> runEnds = FindRunEnds(entries);
  if (runEnds.size() == 1) return MP4_STATUS_OK;

  const HostBlock<uint32_t> order(callbacks, entries.size());
  const HostBlock<uint32_t> spare(callbacks, entries.size());
  if (!order || !spare) return MP4_STATUS_NO_MEMORY;
  Rearrange(entries, MergeRuns(entries, std::move(runEnds), order, spare));
  return MP4_STATUS_OK;
}
