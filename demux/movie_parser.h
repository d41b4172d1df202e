#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "demux/probes/sample_reader.h"
#include "demux/records.h"
#include "demux/sample_index.h"
#include "demux/stream_info.h"
#include "mp4box/fragments/movie_fragment_atom.h"
#include "mp4box/movie/movie_atom.h"
#include "spl/time_units.h"

class CMP4Demuxer;

// A track of the movie box while its file is being opened: where its samples so far have left off.
struct MovieTrack {
  // That the rows of its sample table place, in a file of `fileSize` bytes. The index has room for
  // these, and its walk over the table ends there.
  uint32_t CountEntries(uint64_t fileSize) const;

  CMP4TrackAtom& box;
  MP4TrackSummary& summary;
  MP4SampleEntryInfo* sampleEntry;  // its first; null unless the track is usable
  uint32_t entryCount = 0;          // CountEntries, which walks the runs of chunks, once

  uint64_t smallestOffset = INT64_MAX;
  uint64_t syncOffset = 0;  // of the latest sample at which decoding can start

  // Where the media's times stand on the movie's time line, and the decode time of the next sample
  // in the media's timescale, which a fragment's 'tfdt' may set. Once the movie box's samples are
  // placed, the start also has the shift added that moves the track to its first picture, as the
  // index placed those samples, so that the fragments move alike.
  TrackTimeLine timeLine{};
  uint64_t nextDecodeTime = 0;

  // Where its samples so far begin and end on the movie's time line, in seconds.
  double earliestTime = std::numeric_limits<double>::infinity();
  double latestEnd = -std::numeric_limits<double>::infinity();

  std::optional<size_t> latestSample{};  // index position of the latest in decode order, if needed
  std::optional<uint32_t> fragmentSampleDuration{};  // audio: what most of its first run last
};

// Where a track's media begins on the movie's time line.
struct TrackPlacement {
  uint64_t delay = 0;      // by empty edits, in the movie's timescale
  int64_t mediaStart = 0;  // the media time at which it begins, in the media's
  bool edited = false;     // an edit says so
};

// Opens one file: reads its top-level boxes (movie_parser.cpp), indexes the samples of its tracks
// (track_index.cpp) and fragments (fragment_index.cpp), sorts them (sample_index.cpp) and describes
// its streams to the demuxer (stream_descriptions.cpp). Afterwards it holds only the movie box.
class CMP4MovieParser {
 public:
  // The owner, the index and the callbacks must outlast the parser, and the reader the call to
  // Parse.
  CMP4MovieParser(CMP4Demuxer& demuxer, MP4SampleIndex& index, const MP4DemuxCallbacks& host)
      : owner(demuxer), sampleIndex(index), callbacks(host) {}

  Status Init(IMP4DataReader* reader, const MP4OpenOptions* options);

  // May throw for lack of memory.
  Status Parse(MP4FileInfo* fileInfo);

  CMP4MovieAtom* FindMovieBox() const { return movie.get(); }

 private:
  Status ReadTopLevelBoxes();
  Status ReadNextTopLevelBox();
  Status ReadMovie(const CMP4BaseAtom& header);
  Status ReadFragment(const CMP4BaseAtom& header);
  Status ReadMediaData(const CMP4BaseAtom& header);
  Status ReadProgressiveDownload(const CMP4BaseAtom& header);

  Status BuildSampleIndex(MP4FileInfo* fileInfo);
  void ListTracks(MP4FileInfo* fileInfo);
  double MeasureDurations();
  uint64_t CountSamples() const;

  class TrackMerger;
  Status IndexMovieTracks();
  Status BuildTrackSampleIndex(MovieTrack& track, TrackMerger& merger,
                               const TrackPlacement& placement);
  static void BuildPcmSampleIndex(MovieTrack& track, TrackMerger& merger);
  void PlaceEntries(MovieTrack& track, std::span<const uint32_t> positions);
  void RetimeSamples(std::span<uint32_t> positions);

  struct TrackFragment;
  using TrackFragments = std::map<uint32_t, TrackFragment>;  // by track ID
  Status IndexMovieFragments();
  static TrackFragment FragmentOf(const CTrackFragmentHeaderAtom& tfhd,
                                  const TrackFragments& byTrackId);
  bool IsWritten(const CMovieFragmentAtom& moof, const TrackFragments& byTrackId) const;
  Status AddTrunSamples(const TrackFragment& fragment, const CTrackFragmentRunAtom& run,
                        uint64_t& dataPosition);
  void SetDecodeTime(const TrackFragment& fragment, uint64_t decodeTime);
  MP4SampleIndexEntry* FindLatestSample(MovieTrack& track);

  Status BuildVideoStreamInfo(const MovieTrack& track);
  Status BuildAudioStreamInfo(const MovieTrack& track);
  void DescribeTrack(const MovieTrack& track, demux_mp4::CStreamInfoBase& info) const;
  Status ParseVideoHeaders(const MovieTrack& track, demux_mp4::CStreamInfoVideo& info);
  Status ParseAudioHeaders(const MovieTrack& track, CStreamInfoAudio& info);

  CMP4Demuxer& owner;
  MP4SampleIndex& sampleIndex;
  const MP4DemuxCallbacks& callbacks;
  CMP4BaseStream stream;
  uint64_t fileSize = 0;
  SampleSource sampleSource{stream, callbacks};
  MP4AtomSettings boxSettings;

  std::unique_ptr<CMP4MovieAtom> movie;
  std::unique_ptr<CProgressiveDownloadInfAtom> progressiveDownload;
  std::vector<std::unique_ptr<CMovieFragmentAtom>> fragments;
  bool endsWithFragment = false;  // no 'moov', 'mdat' or 'pdin' was kept after the last of them
  bool mediaDataSeen = false;
  uint64_t lastFragmentSize = 0;  // of the latest 'moof', as a guess at the next
  uint64_t firstMediaDataStart = 0;
  uint64_t lastMediaDataByte = 0;

  std::vector<MovieTrack> tracks;
  size_t fillPosition = 0;  // the index entries before it are written
  bool soleTrack = false;   // of the movie's tracks, only one is indexed

  uint32_t vacantTrackId = 0;  // of no track: that of the room for samples that never came
};
