// Builders for single boxes and for whole files. Every option has a valid default, so a test names
// only what it is about:
//
//   const MovieFile file = Movie({
//       Track{.samples = Samples({900, 40, 40}), .syncSamples = {{1}}},
//       Track{.handler = "soun", .timescale = 48000, .samples = Samples(5, 20), .duration = 1024},
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tests/support/bytes.h"

namespace test {

// Header boxes. Version 1 has 64-bit times.

Bytes Ftyp(std::string_view brand = "isom");

struct MvhdFields {
  uint8_t version = 0;
  uint32_t timescale = 1000;
  uint64_t duration = 0;
  uint32_t nextTrackId = 2;
};
Bytes Mvhd(const MvhdFields& fields = {});

struct TkhdFields {
  uint8_t version = 0;
  uint32_t trackId = 1;
  uint64_t duration = 0;
  uint16_t width = 0;  // whole pixels
  uint16_t height = 0;
};
Bytes Tkhd(const TkhdFields& fields = {});

struct MdhdFields {
  uint8_t version = 0;
  uint32_t timescale = 1000;
  uint64_t duration = 0;
  std::string_view language = "und";
};
Bytes Mdhd(const MdhdFields& fields = {});

Bytes Hdlr(std::string_view handler, std::string_view name = "");

struct Edit {
  uint64_t duration = 0;  // in the movie's timescale
  int64_t mediaTime = 0;  // in the track's; -1 is an empty edit
  int16_t rate = 1;
};
Bytes Elst(const std::vector<Edit>& edits, uint8_t version = 0);

// Sample tables. Samples and chunks are numbered from 1.

struct SampleRun {
  uint32_t count = 1;
  int64_t value = 0;  // a duration or a composition offset
};
Bytes Stts(const std::vector<SampleRun>& runs);
Bytes Ctts(const std::vector<SampleRun>& runs, uint8_t version = 0);

struct ChunkRun {
  uint32_t firstChunk = 1;
  uint32_t samplesPerChunk = 1;
  uint32_t descriptionIndex = 1;
};
Bytes Stsc(const std::vector<ChunkRun>& runs);

Bytes Stsz(const std::vector<uint32_t>& sizes);
Bytes ConstantStsz(uint32_t size, uint32_t count);
Bytes Stco(const std::vector<uint64_t>& offsets);
Bytes Co64(const std::vector<uint64_t>& offsets);
Bytes Stss(const std::vector<uint32_t>& samples);
Bytes Stps(const std::vector<uint32_t>& samples);

// Sample descriptions.

Bytes Stsd(const std::vector<Bytes>& entries);

struct VisualEntryFields {
  std::string_view format = "avc1";
  uint16_t width = 64;
  uint16_t height = 48;
  uint16_t depth = 24;
  Bytes children{};
};
Bytes VisualEntry(const VisualEntryFields& fields = {});

// Version 2 keeps channels, sampleSize and sampleRate in its own fields and has QuickTime's
// constants in their old places.
struct SoundEntryFields {
  std::string_view format = "mp4a";
  uint16_t version = 0;
  uint32_t channels = 2;
  uint32_t sampleSize = 16;
  double sampleRate = 48000;
  int16_t compressionId = 0;      // versions 0 and 1
  uint32_t samplesPerPacket = 0;  // versions 1 and 2
  uint32_t bytesPerPacket = 0;    // versions 1 and 2
  uint32_t bytesPerFrame = 0;     // version 1
  uint32_t bytesPerSample = 0;    // version 1
  uint32_t formatFlags = 0;       // version 2
  Bytes children{};
};
Bytes SoundEntry(const SoundEntryFields& fields = {});

// A descriptor of ISO/IEC 14496-1, with its length in as few bytes as it takes.
Bytes Descriptor(uint8_t tag, const Bytes& content);

struct EsdsFields {
  uint8_t objectType = 0x40;  // AAC
  uint8_t streamType = 5;     // audio; video is 4
  uint32_t bufferSize = 0;
  uint32_t maxBitrate = 0;
  uint32_t avgBitrate = 0;
  Bytes config = Hex("11 90");  // AAC-LC, 48 kHz, stereo; empty leaves its descriptor out
};
Bytes Esds(const EsdsFields& fields = {});

// NAL units of a real stream: Constrained Baseline (66), level 1.0, 64 x 48, progressive, square
// pixels, 25 frames a second. The two slices are whole pictures.
Bytes AvcSps();
Bytes AvcPps();
Bytes AvcIdrSlice();
Bytes AvcPSlice();

// NAL units as a sample holds them, each behind its length.
Bytes AvcSample(const std::vector<Bytes>& units, size_t lengthSize = 4);

// Profile and level are those of the first SPS.
struct AvcCFields {
  uint8_t lengthSize = 4;
  std::vector<Bytes> sps{AvcSps()};
  std::vector<Bytes> pps{AvcPps()};
};
Bytes AvcC(const AvcCFields& fields = {});

// Fragment boxes. An optional field that is given is written and gets its flag.

constexpr uint32_t kSyncSampleFlags = 0x02000000;     // depends on no other sample
constexpr uint32_t kNonSyncSampleFlags = 0x01010000;  // depends on others, and is flagged non-sync

struct TrexFields {
  uint32_t trackId = 1;
  uint32_t descriptionIndex = 1;
  uint32_t duration = 0;
  uint32_t size = 0;
  uint32_t sampleFlags = 0;
};
Bytes Trex(const TrexFields& fields = {});

struct TfhdFields {
  uint32_t trackId = 1;
  std::optional<uint64_t> baseDataOffset{};
  std::optional<uint32_t> descriptionIndex{};
  std::optional<uint32_t> duration{};
  std::optional<uint32_t> size{};
  std::optional<uint32_t> sampleFlags{};
  bool defaultBaseIsMoof = false;
};
Bytes Tfhd(const TfhdFields& fields = {});

// Version 1 has a 64-bit time.
Bytes Tfdt(uint64_t baseMediaDecodeTime, uint8_t version = 1);

// The lists that are not empty have one value a sample.
struct TrunFields {
  uint8_t version = 0;
  std::optional<uint32_t> sampleCount{};  // by default the length of the lists
  std::optional<int32_t> dataOffset{};
  std::optional<uint32_t> firstSampleFlags{};
  std::vector<uint32_t> durations{};
  std::vector<uint32_t> sizes{};
  std::vector<uint32_t> sampleFlags{};
  std::vector<int32_t> compositionOffsets{};
};
Bytes Trun(const TrunFields& fields = {});

// Whole files.

// Samples of the given sizes whose bytes vary with `seed`, the sample and the position, so that
// misplaced bytes show.
std::vector<Bytes> Samples(const std::vector<size_t>& sizes, uint32_t seed = 0);
inline std::vector<Bytes> Samples(size_t count, size_t size, uint32_t seed = 0) {
  return Samples(std::vector<size_t>(count, size), seed);
}

// For PCM a sample is one audio frame, of duration 1.
struct Track {
  uint32_t id = 0;  // by default its position, from 1
  std::string_view handler = "vide";
  uint32_t timescale = 1000;
  Bytes entry{};  // by default 'mp4a' with Esds() for sound, else 'avc1' with AvcC()
  std::vector<Bytes> samples{};
  uint32_t duration = 40;                              // of every sample
  std::vector<uint32_t> durations{};                   // or of each
  std::vector<int32_t> compositionOffsets{};           // of each; none, no 'ctts'
  std::optional<std::vector<uint32_t>> syncSamples{};  // none, no 'stss'
  std::optional<int64_t> editStart{};                  // one edit, as long as the track
  uint32_t samplesPerChunk = 1;
  Bytes extraStbl{};  // boxes for the end of 'stbl'
  Bytes extraTrak{};
  std::vector<Bytes> replace{};          // each takes the place of the track's box of its type
  std::vector<std::string_view> omit{};  // types of the track's boxes to leave out
};

// ftyp, `before`, mdat and moov in either order, `after`.
struct MovieLayout {
  bool moovFirst = false;
  uint32_t timescale = 1000;
  Bytes before{};
  Bytes extraMoov{};  // boxes for the end of 'moov'
  Bytes mdatTail{};   // media data after the last sample
  Bytes after{};
  uint64_t hole = 0;  // zeros before the first sample; brings 'co64' and a 64-bit 'mdat' size
};

// A built file. Its hole takes no memory: `bytes` is the file without it.
struct MovieFile {
  Bytes bytes{};
  std::vector<std::vector<uint64_t>> offsets{};  // by track, then by sample, both from 0
  uint64_t mediaDataStart = 0;                   // the payload of 'mdat', and so the hole
  uint64_t hole = 0;

  uint64_t Size() const { return bytes.size() + hole; }
  Bytes Read(uint64_t offset, size_t count) const;  // short at the end of the file
};

// The tracks take turns in the media data, one chunk each.
MovieFile Movie(const std::vector<Track>& tracks, const MovieLayout& layout = {});

// One 'traf' with one run. The run's data offset and sample count are filled in, and so are its
// sizes unless the header has a default size.
struct TrackFragment {
  TfhdFields header{};
  TrunFields run{};
  std::vector<Bytes> samples{};
  std::optional<uint64_t> decodeTime{};  // for a 'tfdt'
};

// A 'moof' and its 'mdat', to follow a movie with `.extraMoov = Box("mvex", Trex(...))`.
Bytes Fragment(const std::vector<TrackFragment>& tracks, uint32_t sequenceNumber = 1);

}  // namespace test
