#include "demux/track_lookup.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "demux/sorting.h"

// `keyOf` sees the track's entries in the order of the file, and leaves one out by giving no key.
template <typename Key, typename KeyOf>
const std::vector<TrackLookup::Row<Key>>& TrackLookup::Rows(Table<Key>& table, KeyOf keyOf) {
  if (table.built) return table.rows;
  std::vector<Row<Key>> rows;
  for (uint32_t position = 0; position < index.size(); ++position) {
    if (index[position].trackId != trackId) continue;
    if (const std::optional<Key> key = keyOf(index[position])) rows.push_back({*key, position});
  }
  SortNearlySorted(std::span(rows), [](const auto& a, const auto& b) { return a.key < b.key; });
  table = {std::move(rows), true};
  return table.rows;
}

const TrackLookup::Entry* TrackLookup::FindByPresentationNumber(uint64_t number) {
  const auto& rows =
      Rows(presentationNumbers, [](const Entry& entry) { return entry.presentationNumber; });
  const auto found = std::ranges::lower_bound(rows, number, {}, &Row<uint32_t>::key);
  return found != rows.end() && found->key == number ? &index[found->position] : nullptr;
}

const TrackLookup::Entry* TrackLookup::FindLastingBeyond(double time) {
  double latestEnd = std::numeric_limits<double>::lowest();
  const auto& rows = Rows(latestEnds, [&](const Entry& entry) {
    return latestEnd = std::max(latestEnd, entry.time + entry.duration);
  });
  const auto found = std::ranges::upper_bound(rows, time + kTimeTolerance, {}, &Row<double>::key);
  return found != rows.end() ? &index[found->position] : nullptr;
}

const TrackLookup::Entry* TrackLookup::FindFrameNear(double time, uint32_t samplesPerFrame) {
  uint32_t count = 0;
  std::optional<Row<double>> unpaired;  // the track's last sample, where its frame has no other
  const auto& rows = Rows(frameTimes, [&](const Entry& entry) -> std::optional<double> {
    unpaired.reset();
    if (++count % samplesPerFrame == 0) return entry.time;
    unpaired = {entry.time, static_cast<uint32_t>(&entry - index.data())};
    return std::nullopt;
  });
  if (unpaired) {  // it is a frame of its own
    auto& keyed = frameTimes.rows;
    keyed.insert(std::ranges::upper_bound(keyed, unpaired->key, {}, &Row<double>::key), *unpaired);
  }
  if (rows.empty()) return nullptr;
  // Of several frames with one time, the last in the file counts.
  auto end = std::ranges::lower_bound(rows, time - kTimeTolerance, {}, &Row<double>::key);
  if (end != rows.end()) end = std::ranges::upper_bound(rows, end->key, {}, &Row<double>::key);
  return &index[std::prev(end)->position];
}

// The index is sorted by offset, so these rows ascend by position too.
const std::vector<TrackLookup::Row<uint64_t>>& TrackLookup::SyncRows() {
  return Rows(syncOffsets, [](const Entry& entry) {
    return entry.isSync ? std::optional(entry.fileOffset) : std::nullopt;
  });
}

const TrackLookup::Entry* TrackLookup::FindSyncAfter(const Entry& entry) {
  const auto& rows = SyncRows();
  const auto found = std::ranges::partition_point(
      rows, [&](const Row<uint64_t>& row) { return index.data() + row.position <= &entry; });
  return found != rows.end() ? &index[found->position] : nullptr;
}

const TrackLookup::Entry* TrackLookup::FindSyncBefore(const Entry& entry) {
  const auto& rows = SyncRows();
  const auto end = std::ranges::partition_point(
      rows, [&](const Row<uint64_t>& row) { return index.data() + row.position < &entry; });
  return end != rows.begin() ? &index[std::prev(end)->position] : nullptr;
}

TrackLookup::Chunk TrackLookup::FindChunk(uint64_t frame, uint64_t chunkCount) {
  uint64_t frames = 0;
  std::span rows = Rows(chunkEnds, [&](const Entry& entry) { return frames += entry.frameCount; });
  rows = rows.first(std::min<uint64_t>(rows.size(), chunkCount));
  const auto found = std::ranges::upper_bound(rows, frame, {}, &Row<uint64_t>::key);
  if (found == rows.end()) return {.number = frame, .firstFrame = frame};
  return {.number = static_cast<uint64_t>(found - rows.begin()),
          .firstFrame = found != rows.begin() ? std::prev(found)->key : 0};
}
