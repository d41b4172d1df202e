// Indexes the samples of movie fragments (ISO/IEC 14496-12 8.8).
#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "demux/movie_parser.h"

namespace {

using Run = CTrackFragmentRunAtom;

// Named outside the template that looks for it, where clang 14 would leave the call of a consteval
// function to the linker.
constexpr FourCC kRunType = "trun"_4cc;

constexpr uint32_t kSampleIsNonSync = 0x10000;

// What a sample is like where its run does not say: by the 'tfhd', or else by the 'trex'.
struct MP4FragmentDefaults {
  std::optional<uint32_t> defaultDuration;
  std::optional<uint32_t> defaultSize;
  uint32_t defaultFlags = 0;
};

MP4FragmentDefaults GetTrackFragmentDefaults(const CTrackFragmentHeaderAtom& tfhd,
                                             MP4FragmentDefaults defaults) {
  if (tfhd.HasDefaultSampleDuration()) defaults.defaultDuration = tfhd.GetDefaultSampleDuration();
  if (tfhd.HasDefaultSampleSize()) defaults.defaultSize = tfhd.GetDefaultSampleSize();
  if (tfhd.HasDefaultSampleFlags()) defaults.defaultFlags = tfhd.GetDefaultSampleFlags();
  return defaults;
}

// Gives each sample of a run all four of its fields; a size or duration stated nowhere is 0.
class RunSamples {
 public:
  RunSamples(const Run& samplesOf, const MP4FragmentDefaults& defaults)
      : run(samplesOf),
        fallback{.duration = defaults.defaultDuration.value_or(0),
                 .size = defaults.defaultSize.value_or(0),
                 .flags = defaults.defaultFlags} {}

  MP4TrunSample operator[](uint32_t i) const {
    MP4TrunSample sample = run.GetSample(i);
    if (!run.Has(Run::kSampleDurationPresent)) sample.duration = fallback.duration;
    if (!run.Has(Run::kSampleSizePresent)) sample.size = fallback.size;
    if (!run.Has(Run::kSampleFlagsPresent)) sample.flags = fallback.flags;
    if (i == 0 && run.Has(Run::kFirstSampleFlagsPresent)) sample.flags = run.firstSampleFlags;
    return sample;
  }

 private:
  const Run& run;
  MP4TrunSample fallback;
};

// The duration that most samples of a run state, as 'stts' would count them.
uint32_t CommonDuration(const Run& run, const MP4FragmentDefaults& defaults) {
  const RunSamples samples(run, defaults);
  if (!run.Has(Run::kSampleDurationPresent)) return samples[0].duration;
  std::vector<MP4TimeToSampleEntry> durations(run.sampleCount);
  for (uint32_t i = 0; i < run.sampleCount; ++i) durations[i] = {1, samples[i].duration};
  return MostCommonDuration(durations);
}

// A file position, unknown behind a run that was lost, since nothing says where its data ends.
using Position = std::optional<uint64_t>;

Position RunStart(const Run& run, Position baseOffset, Position previousRunEnd) {
  if (!run.Has(Run::kDataOffsetPresent)) return previousRunEnd;
  return baseOffset ? Position(*baseOffset + static_cast<uint64_t>(run.dataOffset)) : std::nullopt;
}

// The standard bases a later 'traf' on the end of the data before it, unless the 'tfhd' says
// otherwise. Writers that base it on the 'moof' without saying so are common, though, so the 'moof'
// is taken unless that would put the samples inside it.
Position BaseOffset(const CMovieFragmentAtom& moof, const CTrackFragmentHeaderAtom& tfhd,
                    const Run& firstRun, Position previousDataEnd) {
  if (tfhd.HasBaseDataOffset()) return tfhd.GetBaseDataOffset();
  const uint64_t moofOffset = moof.GetFileOffset();
  const bool insideMoof = *RunStart(firstRun, moofOffset, moofOffset) - moofOffset < moof.GetSize();
  const bool implicit = (tfhd.GetFlags() & CTrackFragmentHeaderAtom::kDefaultBaseIsMoof) == 0;
  return implicit && insideMoof ? previousDataEnd : moofOffset;
}

// The bytes of a run's samples.
uint64_t RunDataSize(const Run& run, const MP4FragmentDefaults& defaults) {
  const RunSamples samples(run, defaults);
  uint64_t size = 0;
  for (uint32_t i = 0; i < run.sampleCount; ++i) size += samples[i].size;
  return size;
}

// Where the data of each run of a 'moof' starts, from one track fragment to the next in file order.
class RunPlacer {
 public:
  explicit RunPlacer(const CMovieFragmentAtom& fragment)
      : moof(fragment), dataPosition(fragment.GetFileOffset()) {}

  // Calls `place(run, dataPosition)` for each run of a track fragment with a header whose start is
  // known, which moves the position past the run's data; a failure of it is returned at once.
  template <typename Place>
  Status PlaceRuns(const CTrackFragmentAtom& traf, Place place) {
    // Without its header nothing says whose samples these are, nor where their data ends. They are
    // left out, as CountSamples leaves them.
    if (traf.tfhd == nullptr) {
      dataPosition.reset();
      return MP4_STATUS_OK;
    }
    std::span<const uint32_t> losses = traf.lostRuns;
    uint32_t kept = 0;
    std::optional<Position> base;  // chosen at the first run, and unknown behind a lost one
    for (const Run* run : traf.ChildrenOfType<Run>(kRunType)) {
      for (; !losses.empty() && losses.front() == kept; losses = losses.subspan(1)) {
        dataPosition.reset();
      }
      ++kept;
      if (!base) base = dataPosition = BaseOffset(moof, *traf.tfhd, *run, dataPosition);
      dataPosition = RunStart(*run, *base, dataPosition);
      if (!dataPosition) continue;  // its samples are lost with the run before it
      if (const Status status = place(*run, *dataPosition); status < 0) return status;
    }
    if (!losses.empty()) dataPosition.reset();
    return MP4_STATUS_OK;
  }

 private:
  const CMovieFragmentAtom& moof;
  Position dataPosition;
};

}  // namespace

// What the runs of a 'traf' go by: the tracks whose headers have its ID. Should a movie repeat one,
// the first usable track with it gives the times and the last of all takes the samples.
struct CMP4MovieParser::TrackFragment {
  MovieTrack* timed = nullptr;
  MovieTrack* counted = nullptr;
  MP4FragmentDefaults defaults;
};

Status CMP4MovieParser::IndexMovieFragments() {
  TrackFragments byTrackId;
  if (movie->mvex != nullptr) {
    for (const auto* trex : movie->mvex->ChildrenOfType<CTrackExtendsAtom>("trex"_4cc)) {
      const MP4FragmentDefaults defaults = {trex->GetDefaultSampleDuration(),
                                            trex->GetDefaultSampleSize(),
                                            trex->GetDefaultSampleFlags()};
      byTrackId.emplace(trex->GetTrackID(), TrackFragment{.defaults = defaults});
    }
  }
  for (MovieTrack& track : tracks) {
    if (track.box.tkhd == nullptr) continue;  // no fragment can name it
    TrackFragment& fragment = byTrackId[track.box.tkhd->trackID];
    fragment.counted = &track;
    if (fragment.timed == nullptr && track.sampleEntry != nullptr) fragment.timed = &track;
  }

  for (const auto& moof : fragments) {
    // A last fragment that nothing follows may be one whose data has not been written yet. Some
    // writers put each fragment's data before it, though, and then the last one is whole.
    if (endsWithFragment && moof == fragments.back() && !IsWritten(*moof, byTrackId)) break;

    RunPlacer placer(*moof);
    for (const auto* traf : moof->ChildrenOfType<CTrackFragmentAtom>("traf"_4cc)) {
      TrackFragment fragment;
      if (traf->tfhd != nullptr) {
        fragment = FragmentOf(*traf->tfhd, byTrackId);
        if (traf->tfdt != nullptr) SetDecodeTime(fragment, traf->tfdt->baseMediaDecodeTime);
      }
      const Status status = placer.PlaceRuns(*traf, [&](const Run& run, uint64_t& dataPosition) {
        return AddTrunSamples(fragment, run, dataPosition);
      });
      if (status < 0) return status;
    }
  }
  return MP4_STATUS_OK;
}

// A track ID that no track or 'trex' has goes by the header alone.
CMP4MovieParser::TrackFragment CMP4MovieParser::FragmentOf(const CTrackFragmentHeaderAtom& tfhd,
                                                           const TrackFragments& byTrackId) {
  const auto found = byTrackId.find(tfhd.trackId);
  TrackFragment fragment = found != byTrackId.end() ? found->second : TrackFragment{};
  fragment.defaults = GetTrackFragmentDefaults(tfhd, fragment.defaults);
  return fragment;
}

// Whether the data of each of a fragment's runs lies within the file as it stands. Of samples whose
// sizes are stated nowhere, nothing says where their data ends.
bool CMP4MovieParser::IsWritten(const CMovieFragmentAtom& moof,
                                const TrackFragments& byTrackId) const {
  bool written = true;
  RunPlacer placer(moof);
  for (const auto* traf : moof.ChildrenOfType<CTrackFragmentAtom>("traf"_4cc)) {
    (void)placer.PlaceRuns(*traf, [&](const Run& run, uint64_t& dataPosition) {
      const MP4FragmentDefaults defaults = FragmentOf(*traf->tfhd, byTrackId).defaults;
      const bool sized = run.Has(Run::kSampleSizePresent) || defaults.defaultSize;
      const uint64_t size = RunDataSize(run, defaults);
      written = written && (sized || run.sampleCount == 0) && dataPosition <= fileSize &&
                size <= fileSize - dataPosition;
      dataPosition += size;
      return MP4_STATUS_OK;
    });  // nothing fails
  }
  return written;
}

// A 'tfdt' states where its fragment begins on the time line of the track's decoding. Where the
// samples before it fall short of that, they keep their durations and leave a gap; but one that
// states no duration, as some writers' last sample of a fragment does, lasts until then.
void CMP4MovieParser::SetDecodeTime(const TrackFragment& fragment, uint64_t decodeTime) {
  MovieTrack* const track = fragment.timed;
  const uint32_t timescale = track != nullptr ? track->box.GetMediaTimescale() : 0;
  if (timescale == 0) return;

  MP4SampleIndexEntry* const latest =
      decodeTime > track->nextDecodeTime ? FindLatestSample(*track) : nullptr;
  if (latest != nullptr) {
    const double gap = static_cast<double>(decodeTime - track->nextDecodeTime) / timescale;
    fragment.counted->summary.totalDuration += gap;
    if (latest->duration == 0) {
      latest->duration = gap;
      fragment.counted->latestEnd = std::max(fragment.counted->latestEnd, latest->time + gap);
    }
  }
  track->nextDecodeTime = decodeTime;
}

// Fragment samples note their position as they come. That of the movie box is looked up only when
// a 'tfdt' needs it.
MP4SampleIndexEntry* CMP4MovieParser::FindLatestSample(MovieTrack& track) {
  if (!track.latestSample && track.summary.sampleCount != 0) {
    uint32_t latestNumber = 0;
    for (size_t i = 0; i < fillPosition; ++i) {
      const MP4SampleIndexEntry& entry = sampleIndex[i];
      if (entry.trackId != track.summary.trackId) continue;
      if (track.latestSample && entry.decodeNumber < latestNumber) continue;
      track.latestSample = i;
      latestNumber = entry.decodeNumber;
    }
  }
  return track.latestSample ? &sampleIndex[*track.latestSample] : nullptr;
}

// Moves `dataPosition` past the run, also when its track is one that is not indexed. What the
// samples add to their track is summed here and stored once.
Status CMP4MovieParser::AddTrunSamples(const TrackFragment& fragment, const Run& run,
                                       uint64_t& dataPosition) {
  const MP4FragmentDefaults& defaults = fragment.defaults;
  const RunSamples samples(run, defaults);
  const double timescale = fragment.timed != nullptr ? fragment.timed->box.GetMediaTimescale() : 0;
  if (timescale == 0 || run.sampleCount == 0) {
    dataPosition += RunDataSize(run, defaults);
    return MP4_STATUS_OK;
  }
  if ((!run.Has(Run::kSampleDurationPresent) && !defaults.defaultDuration) ||
      (!run.Has(Run::kSampleSizePresent) && !defaults.defaultSize)) {
    return MP4_STATUS_INVALID_DATA;
  }

  MovieTrack& track = *fragment.timed;
  MP4TrackSummary& summary = fragment.counted->summary;
  const bool isVideo = track.summary.handlerType == "vide"_4cc;

  // A video run is taken for one GOP, unless it flags each of its samples or says that it starts
  // inside one. Default flags alone would not do: many writers leave them 0, which calls every
  // picture a sync sample.
  const bool isOneGop =
      !run.Has(Run::kSampleFlagsPresent) && (samples[0].flags & kSampleIsNonSync) == 0;
  const uint64_t runStart = dataPosition;
  // Writers often give the first audio sample a duration of its own, so a frame is what most last.
  if (track.summary.handlerType == "soun"_4cc && !track.fragmentSampleDuration) {
    track.fragmentSampleDuration = CommonDuration(run, defaults);
  }

  const uint32_t firstNumber = static_cast<uint32_t>(summary.sampleCount);
  uint64_t position = dataPosition;
  uint64_t decodeTime = track.nextDecodeTime;
  uint64_t syncOffset = track.syncOffset;
  uint64_t smallestOffset = fragment.counted->smallestOffset;  // positions may wrap around
  uint64_t totalBytes = summary.totalBytes;
  double duration = summary.totalDuration;
  uint32_t maxSize = summary.maxFragmentSampleSize;
  double earliest = fragment.counted->earliestTime;
  double latestEnd = fragment.counted->latestEnd;
  MP4SampleIndexEntry* const entries = &sampleIndex[fillPosition];
  for (uint32_t i = 0; i < run.sampleCount; ++i) {
    const MP4TrunSample sample = samples[i];
    MP4SampleIndexEntry& entry = entries[i];
    const TrackTimeLine::Place place = track.timeLine.At(decodeTime, sample.compositionOffset);
    entry = {.trackId = summary.trackId,
             .decodeNumber = firstNumber + i,
             .presentationNumber = firstNumber + i,
             .size = sample.size,
             .fileOffset = position,
             .syncOffset = 0,
             .duration = sample.duration / timescale,
             .time = place.seconds,
             .stamp = place.units,
             .frameCount = 0,
             .isSync = false};
    if (isVideo) {
      entry.isSync = isOneGop ? position == runStart : (sample.flags & kSampleIsNonSync) == 0;
      if (entry.isSync || syncOffset == 0) syncOffset = position;
      entry.syncOffset = syncOffset;
    }
    smallestOffset = std::min(smallestOffset, position);
    totalBytes += entry.size;
    duration += entry.duration;
    maxSize = std::max(maxSize, entry.size);
    earliest = std::min(earliest, entry.time);
    latestEnd = std::max(latestEnd, entry.time + entry.duration);
    decodeTime += sample.duration;
    position += sample.size;
  }

  fragment.counted->smallestOffset = smallestOffset;
  fragment.counted->earliestTime = earliest;
  fragment.counted->latestEnd = latestEnd;
  track.latestSample = fillPosition + run.sampleCount - 1;
  fillPosition += run.sampleCount;
  summary.sampleCount += run.sampleCount;
  summary.totalBytes = totalBytes;
  summary.totalDuration = duration;
  summary.maxFragmentSampleSize = maxSize;
  track.nextDecodeTime = decodeTime;
  track.syncOffset = syncOffset;
  dataPosition = position;
  return MP4_STATUS_OK;
}
