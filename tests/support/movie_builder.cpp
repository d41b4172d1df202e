/*
 * Builds MP4 boxes, whole movies and fragments as byte vectors for tests. Box functions return
 * finished bytes, so a parent is made by joining its children, from the sample tables up to the
 * movie box. Movie lays out the sample data first, because the chunk offset tables need the place
 * of the samples, then shifts those places once the sizes of the boxes in front are known.
 * Fragment has the same problem on a smaller scale and builds its moof twice. Nothing is shared
 * between calls except what the arguments carry.
 */
#include "tests/support/movie_builder.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <numeric>
#include <random>

namespace test {
namespace {

void Append(Bytes& bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes Count(size_t count) { return Number(count, 4); }
// Version 1 of a box stores times in 8 bytes, other versions in 4, so the version passed here must
// be the one written in the box header.
Bytes Time(uint64_t value, uint8_t version) { return Number(value, version == 1 ? 8 : 4); }
Bytes CreatedAndModified(uint8_t version) { return Cat(Time(0, version), Time(0, version)); }
// The first two diagonal values are 1.0 in 16.16 fixed point, the last is 1.0 in 2.30.
Bytes UnityMatrix() { return Words({0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000}); }
// The product can pass the range of int32_t, hence the 64-bit cast: a sample rate of 48000 becomes
// 0xBB800000.
Bytes Fixed16_16(double value) { return U32(static_cast<int64_t>(value * 0x10000)); }

// An absent value adds no bytes at all. A present one is as wide as its type, so changing the type
// of an optional field changes the layout of the box.
template <typename T>
Bytes Optional(const std::optional<T>& value) {
  return value ? Number(static_cast<uint64_t>(*value), sizeof(T)) : Bytes();
}
uint32_t FlagIf(bool present, uint32_t flag) { return present ? flag : 0; }

// A 32-bit count, then the rows.
template <typename Row, typename Encode>
Bytes Table(const std::vector<Row>& rows, Encode encode) {
  Bytes bytes = Count(rows.size());
  for (const Row& row : rows) Append(bytes, encode(row));
  return bytes;
}
Bytes RunRow(const SampleRun& run) { return Words({run.count, run.value}); }

// After six reserved bytes comes the data reference index. It counts from 1 and means the single
// entry of the dref box that Trak writes.
Bytes SampleEntry(std::string_view format, const Bytes& fields, const Bytes& children) {
  return Box(format, Zeros(6), U16(1), fields, children);
}

// Run-length coding for stts and ctts: 512, 512, 256 gives {2, 512}, {1, 256}. Values pass through
// int64_t so that unsigned durations and negative composition offsets both survive. No values give
// no runs.
template <typename T>
std::vector<SampleRun> RunsOf(const std::vector<T>& values) {
  std::vector<SampleRun> runs;
  for (const int64_t value : values) {
    if (runs.empty() || runs.back().value != value) runs.push_back({.count = 0, .value = value});
    ++runs.back().count;
  }
  return runs;
}

std::vector<uint32_t> SizesOf(const std::vector<Bytes>& samples) {
  std::vector<uint32_t> sizes;
  for (const Bytes& sample : samples) sizes.push_back(static_cast<uint32_t>(sample.size()));
  return sizes;
}

// A list of durations replaces the common one entirely. Its length is not matched to the samples,
// so stts describes as many samples as the list has entries.
std::vector<uint32_t> DurationsOf(const Track& track) {
  return track.durations.empty() ? std::vector(track.samples.size(), track.duration)
                                 : track.durations;
}

// Sums before scaling, so rounding down happens once: three samples of 1001 at timescale 30000 are
// 3003 * 1000 / 30000 = 100 in a movie timescale of 1000. A track timescale of 0 can still be
// written, and gives a duration of 0.
uint64_t DurationOf(const Track& track, uint32_t timescale) {
  const std::vector<uint32_t> durations = DurationsOf(track);
  const uint64_t total = std::accumulate(durations.begin(), durations.end(), uint64_t{0});
  return track.timescale == 0 ? 0 : total * timescale / track.timescale;
}

uint8_t VersionFor(uint64_t duration) { return duration > UINT32_MAX ? 1 : 0; }

// A box of a track, unless the track replaces or omits it.
Bytes Chosen(const Track& track, const Bytes& box) {
  // Bytes 4 to 7 of a box are its type. An optional box that is absent arrives here empty and has
  // no type to match, so a replacement cannot bring it in.
  const Bytes type = Slice(box, 4, 4);
  for (const Bytes& replacement : track.replace) {
    if (Slice(replacement, 4, 4) == type) return replacement;
  }
  // Omission is looked at after the replacements, so a type in both lists is replaced. Text turns
  // the omitted names into bytes for the comparison.
  return std::ranges::count(track.omit, type, Text) ? Bytes() : box;
}

// Puts every child through Chosen. The container itself is chosen by its own parent, which is why
// a whole minf or stbl can be replaced, but not the trak, which Moov appends directly.
template <typename... Children>
Bytes Container(const Track& track, std::string_view type, const Children&... children) {
  return Box(type, Chosen(track, children)...);
}

Bytes EntryOf(const Track& track) {
  if (!track.entry.empty()) return track.entry;
  return track.handler == "soun" ? SoundEntry({.children = Esds()})
                                 : VisualEntry({.children = AvcC()});
}

Bytes Stbl(const Track& track, const std::vector<uint64_t>& sampleOffsets, bool wideOffsets) {
  const std::vector<uint32_t> sizes = SizesOf(track.samples);
  const auto count = static_cast<uint32_t>(sizes.size());
  // A size of 0 in stsz announces a table, so samples that are all empty must use the table form.
  // The run count comes first because sizes[0] does not exist for a track without samples.
  const bool oneSize = RunsOf(sizes).size() == 1 && sizes[0] != 0;

  std::vector<uint64_t> chunkOffsets;
  std::vector<ChunkRun> chunkRuns;
  // Cuts the samples into the same chunks as Interleave, and must go on doing so, since just the
  // first offset of a chunk is stored. Relies on samplesPerChunk being at least 1.
  for (uint32_t first = 0; first < count; first += track.samplesPerChunk) {
    chunkOffsets.push_back(sampleOffsets[first]);
    const uint32_t samples = std::min(track.samplesPerChunk, count - first);
    // A new run starts where the chunk length changes, and chunks count from 1. Five samples, two
    // to a chunk, make chunks of 2, 2 and 1 and the runs {1, 2}, {3, 1}.
    if (chunkRuns.empty() || chunkRuns.back().samplesPerChunk != samples) {
      chunkRuns.push_back({static_cast<uint32_t>(chunkOffsets.size()), samples});
    }
  }

  const std::vector<int32_t>& shifts = track.compositionOffsets;
  // Version 1 of ctts makes the offsets signed; version 0 readers would take a negative one for a
  // huge positive one.
  const bool negativeShifts = std::ranges::any_of(shifts, [](int32_t shift) { return shift < 0; });
  return Container(track, "stbl", Stsd({EntryOf(track)}), Stts(RunsOf(DurationsOf(track))),
                   shifts.empty() ? Bytes() : Ctts(RunsOf(shifts), negativeShifts ? 1 : 0),
                   track.syncSamples ? Stss(*track.syncSamples) : Bytes(), Stsc(chunkRuns),
                   oneSize ? ConstantStsz(sizes[0], count) : Stsz(sizes),
                   wideOffsets ? Co64(chunkOffsets) : Stco(chunkOffsets), track.extraStbl);
}

Bytes MediaHeaderFor(std::string_view handler) {
  if (handler == "vide") return FullBox("vmhd", 0, 1, Zeros(8));
  if (handler == "soun") return FullBox("smhd", 0, 0, Zeros(4));
  return FullBox(handler == "subt" ? "sthd" : "nmhd", 0, 0);
}

Bytes Trak(const Track& track, uint32_t id, const Bytes& stbl, uint32_t movieTimescale) {
  // In the movie's timescale, for tkhd and the edit list. The mdhd box below needs the duration in
  // the track's own timescale, and so may need another version.
  const uint64_t duration = DurationOf(track, movieTimescale);
  const uint8_t version = VersionFor(duration);
  TkhdFields header{.version = version, .trackId = id, .duration = duration};
  // Takes the size from the sample entry, so that it also fits an entry supplied by the test.
  // Width and height start at byte 32: 8 of box header, 8 of common fields, 16 reserved. An entry
  // too short for them leaves the header's defaults.
  if (const Bytes size = Slice(EntryOf(track), 32, 4);
      track.handler == "vide" && size.size() == 4) {
    header.width = static_cast<uint16_t>(size[0] << 8 | size[1]);
    header.height = static_cast<uint16_t>(size[2] << 8 | size[3]);
  }
  // One edit that starts at editStart in the media and lasts as long as the whole track. It can
  // share the version of tkhd because it holds the same duration.
  const Bytes edts = track.editStart
                         ? Container(track, "edts", Elst({{duration, *track.editStart}}, version))
                         : Bytes();

  const uint64_t mediaDuration = DurationOf(track, track.timescale);
  const Bytes mdhd = Mdhd({VersionFor(mediaDuration), track.timescale, mediaDuration});
  // Flag 1 of the url box says that the media data is in this same file, so no location follows.
  const Bytes dinf = Container(track, "dinf", FullBox("dref", 0, 0, U32(1), FullBox("url ", 0, 1)));
  const Bytes minf = Container(track, "minf", MediaHeaderFor(track.handler), dinf, stbl);
  const Bytes mdia = Container(track, "mdia", mdhd, Hdlr(track.handler), minf);
  return Container(track, "trak", Tkhd(header), edts, mdia, track.extraTrak);
}

Bytes Moov(const std::vector<Track>& tracks, const std::vector<std::vector<uint64_t>>& offsets,
           const MovieLayout& layout) {
  MvhdFields header{.timescale = layout.timescale, .nextTrackId = 1};
  Bytes traks;
  for (uint32_t i = 0; i < tracks.size(); ++i) {
    const Track& track = tracks[i];
    // Tracks without an id get their position, counted from 1. A test that mixes both kinds has to
    // keep them distinct itself.
    const uint32_t id = track.id != 0 ? track.id : i + 1;
    // Offsets are wide whenever there is a hole, whatever their values. The size of the box
    // therefore stays the same when Movie shifts the offsets.
    Append(traks, Trak(track, id, Stbl(track, offsets[i], layout.hole != 0), layout.timescale));
    header.duration = std::max(header.duration, DurationOf(track, layout.timescale));
    header.nextTrackId = std::max(header.nextTrackId, id + 1);
  }
  header.version = VersionFor(header.duration);
  return Box("moov", Mvhd(header), traks, layout.extraMoov);
}

// The chunks of all tracks in turns; `offsets` gets the place of each sample among them.
Bytes Interleave(const std::vector<Track>& tracks, std::vector<std::vector<uint64_t>>& offsets) {
  // The inner lists must be empty on entry, because their lengths tell how far each track has got.
  offsets.resize(tracks.size());
  Bytes chunks;
  // Each round takes one chunk per track until a round adds nothing. With A of three samples, two
  // to a chunk, and B of two, one to a chunk, the order is A1 A2 B1 A3 B2.
  for (bool more = true; more;) {
    more = false;
    for (size_t i = 0; i < tracks.size(); ++i) {
      const std::vector<Bytes>& samples = tracks[i].samples;
      const size_t end = std::min(offsets[i].size() + tracks[i].samplesPerChunk, samples.size());
      for (size_t sample = offsets[i].size(); sample < end; ++sample) {
        offsets[i].push_back(chunks.size());
        Append(chunks, samples[sample]);
        more = true;
      }
    }
  }
  return chunks;
}

Bytes Moof(const std::vector<TrackFragment>& tracks, uint32_t sequenceNumber, size_t dataOffset) {
  Bytes trafs;
  // Works on a copy of each track, since header and run are completed here. Sample count and data
  // offset given by the test are overwritten.
  for (TrackFragment track : tracks) {
    // Makes data offsets count from the start of the moof, so a fragment can be placed anywhere in
    // a file unchanged.
    track.header.defaultBaseIsMoof = true;
    track.run.sampleCount = static_cast<uint32_t>(track.samples.size());
    track.run.dataOffset = static_cast<int32_t>(dataOffset);
    // With a default size in tfhd, the run keeps the sizes it came with, usually none.
    if (!track.header.size) track.run.sizes = SizesOf(track.samples);
    const Bytes tfdt = track.decodeTime ? Tfdt(*track.decodeTime) : Bytes();
    Append(trafs, Box("traf", Tfhd(track.header), tfdt, Trun(track.run)));
    // The next track's samples follow directly, in the order in which Fragment joins them.
    dataOffset += Join(track.samples).size();
  }
  return Box("moof", FullBox("mfhd", 0, 0, U32(sequenceNumber)), trafs);
}

}  // namespace

Bytes Ftyp(std::string_view brand) { return Box("ftyp", Text(brand), U32(0), Text(brand)); }

Bytes Mvhd(const MvhdFields& fields) {
  return FullBox("mvhd", fields.version, 0, CreatedAndModified(fields.version),
                 U32(fields.timescale), Time(fields.duration, fields.version), Fixed16_16(1),
                 U16(0x100), Zeros(10), UnityMatrix(), Zeros(24), U32(fields.nextTrackId));
}

Bytes Tkhd(const TkhdFields& fields) {
  constexpr uint32_t kEnabledAndInMovie = 3;
  return FullBox("tkhd", fields.version, kEnabledAndInMovie, CreatedAndModified(fields.version),
                 U32(fields.trackId), Zeros(4), Time(fields.duration, fields.version), Zeros(16),
                 UnityMatrix(), Fixed16_16(fields.width), Fixed16_16(fields.height));
}

Bytes Mdhd(const MdhdFields& fields) {
  int language = 0;
  // Packs the letters into 5 bits each: "und" is 21, 14, 4 and gives 0x55C4.
  for (const char letter : fields.language) language = language << 5 | (letter & 0x1F);
  return FullBox("mdhd", fields.version, 0, CreatedAndModified(fields.version),
                 U32(fields.timescale), Time(fields.duration, fields.version), U16(language),
                 Zeros(2));
}

Bytes Hdlr(std::string_view handler, std::string_view name) {
  return FullBox("hdlr", 0, 0, Zeros(4), Text(handler), Zeros(12), Text(name), U8(0));
}

Bytes Elst(const std::vector<Edit>& edits, uint8_t version) {
  return FullBox("elst", version, 0, Table(edits, [version](const Edit& edit) {
                   return Cat(Time(edit.duration, version),
                              Time(static_cast<uint64_t>(edit.mediaTime), version),
                              Fixed16_16(edit.rate));
                 }));
}

Bytes Stts(const std::vector<SampleRun>& runs) {
  return FullBox("stts", 0, 0, Table(runs, RunRow));
}

Bytes Ctts(const std::vector<SampleRun>& runs, uint8_t version) {
  return FullBox("ctts", version, 0, Table(runs, RunRow));
}

Bytes Stsc(const std::vector<ChunkRun>& runs) {
  return FullBox("stsc", 0, 0, Table(runs, [](const ChunkRun& run) {
                   return Words({run.firstChunk, run.samplesPerChunk, run.descriptionIndex});
                 }));
}

Bytes Stsz(const std::vector<uint32_t>& sizes) {
  return FullBox("stsz", 0, 0, U32(0), Table(sizes, U32));
}

// A size other than 0 applies to all samples, and no table follows the count.
Bytes ConstantStsz(uint32_t size, uint32_t count) {
  return FullBox("stsz", 0, 0, U32(size), U32(count));
}

Bytes Stco(const std::vector<uint64_t>& offsets) {
  return FullBox("stco", 0, 0, Table(offsets, [](uint64_t offset) { return Number(offset, 4); }));
}

Bytes Co64(const std::vector<uint64_t>& offsets) {
  return FullBox("co64", 0, 0, Table(offsets, U64));
}

Bytes Stss(const std::vector<uint32_t>& samples) {
  return FullBox("stss", 0, 0, Table(samples, U32));
}

Bytes Stps(const std::vector<uint32_t>& samples) {
  return FullBox("stps", 0, 0, Table(samples, U32));
}

Bytes Stsd(const std::vector<Bytes>& entries) {
  return FullBox("stsd", 0, 0, Count(entries.size()), Join(entries));
}

// Trak reads width and height back from their place in this layout, so the 16 bytes before them
// must stay.
Bytes VisualEntry(const VisualEntryFields& fields) {
  return SampleEntry(fields.format,
                     Cat(Zeros(16), U16(fields.width), U16(fields.height), Fixed16_16(72),
                         Fixed16_16(72), Zeros(4), U16(1), Zeros(32), U16(fields.depth), U16(-1)),
                     fields.children);
}

Bytes SoundEntry(const SoundEntryFields& fields) {
  Bytes body = Cat(U16(fields.version), Zeros(6));
  if (fields.version == 2) {
    // Version 2 puts fixed values in the old fields and the real ones after them, with the sample
    // rate as the bits of a double. The 72 is the length of the entry up to its children, box
    // header included.
    Append(body, Cat(U16(3), U16(16), U16(-2), U16(0), Fixed16_16(1), U32(72),
                     U64(std::bit_cast<uint64_t>(fields.sampleRate)),
                     Words({fields.channels, 0x7F000000, fields.sampleSize, fields.formatFlags,
                            fields.bytesPerPacket, fields.samplesPerPacket})));
  } else {
    Append(body, Cat(U16(fields.channels), U16(fields.sampleSize), U16(fields.compressionId),
                     U16(0), Fixed16_16(fields.sampleRate)));
  }
  if (fields.version == 1) {
    // Version 1 keeps the fields of version 0 and adds these four words before the children.
    Append(body, Words({fields.samplesPerPacket, fields.bytesPerPacket, fields.bytesPerFrame,
                        fields.bytesPerSample}));
  }
  return SampleEntry(fields.format, body, fields.children);
}

// Writes the length in groups of 7 bits, highest first, with the top bit set on all bytes but the
// last. A content of 200 bytes gets the length 81 48; below 128 bytes one byte is enough.
Bytes Descriptor(uint8_t tag, const Bytes& content) {
  Bytes length = Number(content.size() & 0x7F, 1);
  for (size_t rest = content.size() >> 7; rest != 0; rest >>= 7) {
    length = Cat(Number(rest | 0x80, 1), length);
  }
  return Cat(U8(tag), length, content);
}

Bytes Esds(const EsdsFields& fields) {
  const Bytes decoderConfig =
      Descriptor(4, Cat(U8(fields.objectType), U8(fields.streamType << 2 | 1),
                        U24(fields.bufferSize), U32(fields.maxBitrate), U32(fields.avgBitrate),
                        fields.config.empty() ? Bytes() : Descriptor(5, fields.config)));
  const Bytes syncLayerConfig = Descriptor(6, U8(2));
  return FullBox("esds", 0, 0, Descriptor(3, Cat(U16(1), U8(0), decoderConfig, syncLayerConfig)));
}

// These units carry neither start code nor length; AvcSample puts the length in front.
Bytes AvcSps() { return Hex("67 42C00A D9047B01 10000003 00100000 030320F1 226480"); }
Bytes AvcPps() { return Hex("68 CB83CB20"); }
Bytes AvcIdrSlice() { return Hex("65 88840BF2 62800199 39393AEB AEBAEBAE BC"); }
Bytes AvcPSlice() { return Hex("41 9A3815E3 60"); }

// The width of the lengths has to agree with lengthSize in the avcC box of the track, or a reader
// splits the sample wrongly. AvcC uses the same form, with 2 bytes, for its parameter sets.
Bytes AvcSample(const std::vector<Bytes>& units, size_t lengthSize) {
  Bytes sample;
  for (const Bytes& unit : units) Append(sample, Cat(Number(unit.size(), lengthSize), unit));
  return sample;
}

Bytes AvcC(const AvcCFields& fields) {
  Bytes profileAndLevel = fields.sps.empty() ? Bytes() : Slice(fields.sps[0], 1, 3);
  // Pads with zeros when there is no SPS, so the fields after it keep their places.
  profileAndLevel.resize(3);
  // The upper bits are reserved ones: a length size of 4 gives 0xFF, and one SPS gives 0xE1. The
  // SPS count has five bits.
  return Box("avcC", U8(1), profileAndLevel, U8(0xFC | (fields.lengthSize - 1)),
             U8(0xE0 | std::ssize(fields.sps)), AvcSample(fields.sps, 2),
             U8(std::ssize(fields.pps)), AvcSample(fields.pps, 2));
}

Bytes Trex(const TrexFields& fields) {
  return FullBox("trex", 0, 0,
                 Words({fields.trackId, fields.descriptionIndex, fields.duration, fields.size,
                        fields.sampleFlags}));
}

// Presence alone decides the flags, and the optional fields must follow in the order of their flag
// bits. The flag 0x20000 has no field.
Bytes Tfhd(const TfhdFields& fields) {
  const uint32_t flags =
      FlagIf(fields.baseDataOffset.has_value(), 0x1) |
      FlagIf(fields.descriptionIndex.has_value(), 0x2) | FlagIf(fields.duration.has_value(), 0x8) |
      FlagIf(fields.size.has_value(), 0x10) | FlagIf(fields.sampleFlags.has_value(), 0x20) |
      FlagIf(fields.defaultBaseIsMoof, 0x20000);
  return FullBox("tfhd", 0, flags, U32(fields.trackId), Optional(fields.baseDataOffset),
                 Optional(fields.descriptionIndex), Optional(fields.duration),
                 Optional(fields.size), Optional(fields.sampleFlags));
}

Bytes Tfdt(uint64_t baseMediaDecodeTime, uint8_t version) {
  return FullBox("tfdt", version, 0, Number(baseMediaDecodeTime, version == 1 ? 8 : 4));
}

Bytes Trun(const TrunFields& fields) {
  const uint32_t flags =
      FlagIf(fields.dataOffset.has_value(), 0x1) |
      FlagIf(fields.firstSampleFlags.has_value(), 0x4) | FlagIf(!fields.durations.empty(), 0x100) |
      FlagIf(!fields.sizes.empty(), 0x200) | FlagIf(!fields.sampleFlags.empty(), 0x400) |
      FlagIf(!fields.compositionOffsets.empty(), 0x800);
  // Each list must be empty or as long as the longest, else at() throws. A given sampleCount
  // changes the count written, not the rows, which is needed when all values are defaults and
  // there are no rows to count.
  const size_t count = std::max({fields.durations.size(), fields.sizes.size(),
                                 fields.sampleFlags.size(), fields.compositionOffsets.size()});
  Bytes rows;
  for (size_t i = 0; i < count; ++i) {
    const auto cell = [i](const auto& list) { return list.empty() ? Bytes() : U32(list.at(i)); };
    Append(rows, Cat(cell(fields.durations), cell(fields.sizes), cell(fields.sampleFlags),
                     cell(fields.compositionOffsets)));
  }
  return FullBox("trun", fields.version, flags,
                 fields.sampleCount ? U32(*fields.sampleCount) : Count(count),
                 Optional(fields.dataOffset), Optional(fields.firstSampleFlags), rows);
}

std::vector<Bytes> Samples(const std::vector<size_t>& sizes, uint32_t seed) {
  // The generator treats seed 0 like seed 1, so adding 1 keeps those two apart. Equal seeds and
  // sizes give equal bytes.
  std::minstd_rand random(seed + 1);
  std::vector<Bytes> samples;
  for (const size_t size : sizes) {
    // Without zeros, no start code turns up by chance.
    std::ranges::generate(samples.emplace_back(size),
                          [&random] { return static_cast<uint8_t>(1 + random() % 255); });
  }
  return samples;
}

// Maps file offsets to the stored bytes, which leave out the hole. With mediaDataStart 1000 and a
// hole of 5000, offset 999 is bytes[999], 1000 to 5999 read as 0, and 6000 is bytes[1000]. A read
// across the end comes back short.
Bytes MovieFile::Read(uint64_t offset, size_t count) const {
  Bytes piece;
  for (uint64_t at = offset; at < Size() && piece.size() < count; ++at) {
    if (at < mediaDataStart) {
      piece.push_back(bytes[at]);
    } else {
      piece.push_back(at < mediaDataStart + hole ? 0 : bytes[at - hole]);
    }
  }
  return piece;
}

MovieFile Movie(const std::vector<Track>& tracks, const MovieLayout& layout) {
  MovieFile file{.hole = layout.hole};
  const Bytes head = Cat(Ftyp(), layout.before);
  // Has to come before any call of Moov, which reads the offsets filled in here. They still count
  // from the start of the payload.
  const Bytes payload = Cat(Interleave(tracks, file.offsets), layout.mdatTail);
  // A 32-bit size of 1 means that a 64-bit size follows, which makes the header 16 bytes. The size
  // includes the hole although its zeros are not stored.
  const Bytes mdat =
      layout.hole == 0 ? Box("mdat", payload)
                       : Cat(U32(1), Text("mdat"), U64(16 + layout.hole + payload.size()), payload);

  // The size of the movie box does not depend on the offsets in it.
  file.mediaDataStart = head.size() + mdat.size() - payload.size() +
                        (layout.moovFirst ? Moov(tracks, file.offsets, layout).size() : 0);
  // Turns places in the payload into places in the file. The hole lies between the mdat header and
  // the first sample, so it is added too.
  for (std::vector<uint64_t>& offsets : file.offsets) {
    for (uint64_t& offset : offsets) offset += file.mediaDataStart + layout.hole;
  }

  const Bytes moov = Moov(tracks, file.offsets, layout);
  file.bytes = Cat(head, layout.moovFirst ? Cat(moov, mdat) : Cat(mdat, moov), layout.after);
  return file;
}

Bytes Fragment(const std::vector<TrackFragment>& tracks, uint32_t sequenceNumber) {
  Bytes payload;
  for (const TrackFragment& track : tracks) Append(payload, Join(track.samples));
  // The first pass just measures: the data offset takes 4 bytes whatever its value, so the second
  // moof has the same size. The 8 is the header of the mdat that follows.
  const size_t payloadOffset = Moof(tracks, sequenceNumber, 0).size() + 8;
  return Cat(Moof(tracks, sequenceNumber, payloadOffset), Box("mdat", payload));
}

}  // namespace test
