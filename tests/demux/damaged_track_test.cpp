// Files of which one track is damaged. That track, or what it lost, is all that they cost.
#include <algorithm>
#include <span>
#include <sstream>
#include <string>

#include "tests/demux/engine.h"

namespace test {
namespace {

constexpr uint32_t kDamaged = 1;
constexpr uint32_t kIntact = 2;

// What a host gets of a stream: its description, with the configurations as bytes, and its pieces.
struct Stream {
  std::string fields{};
  Bytes config{};
  Bytes rawConfig{};
  std::vector<Piece> pieces{};

  bool operator==(const Stream&) const = default;
};

void PrintTo(const Stream& stream, std::ostream* out) {
  *out << stream.fields << "and " << stream.pieces.size() << " pieces";
}

template <typename... Fields>
std::string Listed(const Fields&... fields) {
  std::ostringstream out;
  out.precision(17);
  ((out << +fields << ' '), ...);
  return out.str();
}

Stream StreamOf(const MP4StreamDescription& d) {
  return {.fields = Listed(d.trackId, d.handlerType, d.codec, d.sampleRate, d.meanSampleDuration,
                           d.bitRate, d.sampleCount, d.duration, d.startSeconds, d.width, d.height,
                           d.trackWidth, d.trackHeight, d.aspectX, d.aspectY, d.sampleBits,
                           d.fieldPerSample, d.interlaced, d.profile, d.level, d.nalLengthSize,
                           d.channels, d.byteRate, d.framesPerSample, d.pcmMode, d.language),
          .config = {d.decoderConfig, d.decoderConfig + d.decoderConfigSize},
          .rawConfig = {d.rawDecoderConfig, d.rawDecoderConfig + d.rawDecoderConfigSize}};
}

// The streams of a file that must open, by track ID, with all that they deliver.
std::map<uint32_t, Stream> Read(const MovieFile& file, EngineSetup setup = {}) {
  Engine engine(file, std::move(setup));
  EXPECT_EQ(engine.status, MP4_STATUS_OK);
  std::map<uint32_t, Stream> streams;
  if (engine.status != MP4_STATUS_OK) return streams;
  for (const MP4StreamDescription& description : engine.Streams()) {
    streams[description.trackId] = StreamOf(description);
  }
  // What is cut off is never pushed, and a push that takes nothing ends the file.
  Parser parser(engine);
  for (uint64_t position = 0;;) {
    const Pushed pushed = parser.Push(position);
    EXPECT_GE(pushed.status, 0) << "at " << position;
    if (pushed.status != MP4_STATUS_OK || pushed.consumed == 0) break;
    position += pushed.consumed;
  }
  for (const auto& [trackId, sink] : parser.sinks) streams[trackId].pieces = sink.pieces;
  return streams;
}

// A video track with every table that a track can do without, and a sound track.
std::vector<Track> Tracks(std::string_view omitted = "") {
  const Track video{.samples = Samples({30, 50, 20, 40, 60}),
                    .compositionOffsets = {80, 160, 40, 40, 80},
                    .syncSamples = {{1, 4}},
                    .extraStbl = Cat(Stps({3}), FullBox("sdtp", 0, 0, Hex("20 10 10 20 10"))),
                    .omit = {omitted}};
  const Track sound{.handler = "soun", .samples = Samples({7, 8, 9}, 1), .duration = 20};
  return {video, sound};
}

bool IsMandatory(std::string_view table) {
  return table == "stsd" || table == "stts" || table == "stsc" || table == "stco" ||
         table == "co64";
}

enum class Damage {
  kRenamed,        // to 'free'
  kOneRowTooMany,  // in its count
  kOnlyItsHeader,  // as some writers leave an 'stsz', behind a 'free' box that takes the rest
  kBillions,       // its count of a size that all samples share, to 4 billion
  kFourLarger,     // its size field
  kFourSmaller,
  kSizeZero,
};

uint32_t SizeOfBox(std::span<const uint8_t> box) {
  return uint32_t{box[0]} << 24 | uint32_t{box[1]} << 16 | uint32_t{box[2]} << 8 | box[3];
}

// The file with the first box of `type` in the movie box, which is that of the first track, or in
// the last box of type `within`, damaged. The movie box follows the media data, and the damage
// keeps the size of the box, so that nothing else changes.
MovieFile Damaged(MovieFile file, std::string_view type, Damage damage,
                  std::string_view within = "moov") {
  Bytes& bytes = file.bytes;
  const Bytes name = Text(type);
  const auto parent = std::ranges::find_end(bytes, Text(within)).begin();
  const auto box = std::ranges::search(parent, bytes.end(), name.begin(), name.end()).begin() - 4;
  const uint32_t size = SizeOfBox({box, bytes.end()});
  const auto write = [](auto at, const Bytes& value) { std::ranges::copy(value, at); };
  switch (damage) {
    case Damage::kRenamed: write(box + 4, Text("free")); break;
    case Damage::kOneRowTooMany: ++box[type == "stsz" ? 19 : 15]; break;
    case Damage::kBillions: write(box + 16, U32(4'000'000'000)); break;
    case Damage::kFourLarger: write(box, U32(size + 4)); break;
    case Damage::kFourSmaller: write(box, U32(size - 4)); break;
    case Damage::kSizeZero: write(box, U32(0)); break;
    case Damage::kOnlyItsHeader:
      write(box, Cat(U32(size - 8), Text("free")));
      write(box + size - 8, Cat(U32(8), Text(type)));
      break;
  }
  return file;
}

TEST(DamagedTrack, LosesTheDamagedTableAndWithAMandatoryOneItself) {
  const struct {
    std::string_view table;
    Damage damage;
  } cases[] = {
      {"stsd", Damage::kRenamed},       {"stts", Damage::kRenamed},
      {"stsc", Damage::kRenamed},       {"stco", Damage::kRenamed},
      {"co64", Damage::kRenamed},       {"stsd", Damage::kOnlyItsHeader},
      {"stsz", Damage::kOnlyItsHeader}, {"sdtp", Damage::kOnlyItsHeader},
  };
  for (const auto& [table, damage] : cases) {
    SCOPED_TRACE(testing::Message() << table << ", damage " << static_cast<int>(damage));
    const MovieLayout layout{.hole = table == "co64" ? 4u : 0u};  // a hole brings 'co64'
    const auto damaged = Read(Damaged(Movie(Tracks(), layout), table, damage));
    EXPECT_EQ(damaged, Read(Movie(Tracks(table), layout)));
    EXPECT_EQ(damaged.contains(kDamaged), !IsMandatory(table));
    const auto intact = Read(Movie(Tracks(), layout));
    EXPECT_TRUE(damaged.contains(kIntact) && damaged.at(kIntact) == intact.at(kIntact));
  }
}

TEST(DamagedTrack, WithoutAMandatoryTableFailsTheOpenWhenItIsTheOnlyOne) {
  for (const std::string_view table : {"stsd", "stts", "stsc", "stco"}) {
    const MovieFile file = Damaged(Movie({Tracks()[0]}), table, Damage::kRenamed);
    EXPECT_EQ(Engine(file).status, MP4_STATUS_INVALID_DATA) << table;
  }
}

// The rows within the box are all there are, whether the track is the only one or not, and a box
// that has room for none holds an empty table. Of PCM, a chunk is a sample. The edits of an edit
// list are rows too: an empty list places its track as none does.
TEST(DamagedTrack, WhoseCountIsOneTooHighIsReadAsIfItWereRight) {
  const Track pcm{.handler = "soun",
                  .entry = SoundEntry({.format = "twos", .channels = 1}),
                  .samples = Samples(6, 2),
                  .duration = 1,
                  .samplesPerChunk = 2};
  Track emptyLists = Tracks()[0];
  emptyLists.compositionOffsets = {40, 40, 40, 40, 40};  // one row, used where an edit starts
  emptyLists.editStart = 40;
  emptyLists.syncSamples = std::vector<uint32_t>{};
  emptyLists.extraStbl = Stps({});
  Track edited = Tracks()[0];
  edited.editStart = 80;  // its first composition offset
  Track emptyEdits = edited;
  emptyEdits.replace = {Elst({})};
  const std::vector<std::string_view> all = {"stts", "ctts", "stsz", "stsc",
                                             "stco", "co64", "stss", "stps"};
  const struct {
    std::vector<Track> tracks;
    std::vector<std::string_view> tables;
  } files[] = {
      {Tracks(), all},
      {{Tracks()[0]}, all},
      {{pcm}, {"stts", "stsz", "stsc", "stco"}},
      {{emptyLists}, {"ctts", "stss", "stps"}},
      {{edited, Tracks()[1]}, {"elst"}},
      {{emptyEdits}, {"elst"}},
  };
  for (const auto& [tracks, tables] : files) {
    for (const std::string_view table : tables) {
      SCOPED_TRACE(testing::Message() << table << " of " << tracks.size() << " tracks, the first "
                                      << tracks[0].handler);
      const MovieLayout layout{.hole = table == "co64" ? 4u : 0u};  // a hole brings 'co64'
      const MovieFile intact = Movie(tracks, layout);
      EXPECT_EQ(Read(Damaged(intact, table, Damage::kOneRowTooMany)), Read(intact));
    }
  }
  // An edit list whose box holds none of its edits places the track as if it had no edit list.
  Track unedited = edited;
  unedited.editStart.reset();
  EXPECT_EQ(Read(Damaged(Movie({emptyEdits}), "elst", Damage::kOneRowTooMany)),
            Read(Movie({unedited})));
}

// Of a count that no file of its size could hold, the samples that the chunks place are read, as
// when the count is right, and the other tracks come whole; the index has no more room than then.
// The chunks hold 2, 2 and 1 pictures. ffprobe reads the sound of the damaged file, and none of its
// pictures.
TEST(DamagedTrack, WhoseSampleSizeCountsBillionsKeepsTheSamplesThatItsChunksPlace) {
  const Track video{.samples = Samples(5, 30), .samplesPerChunk = 2};
  for (const MovieFile& intact : {Movie({video, Tracks()[1]}), Movie({video})}) {
    const MovieFile damaged = Damaged(intact, "stsz", Damage::kBillions);
    EXPECT_EQ(Read(damaged), Read(intact));
    EXPECT_EQ(Engine(damaged).Info().entryCount, Engine(intact).Info().entryCount);
  }
}

// Where nothing else bounds such a count, the samples of one size that lie in the file number no
// more than fit in it. Runs of chunks out of order still place the samples of the chunks; an empty
// run past the last chunk bounds the count as if it were not there. ffprobe reads the sound of
// each damaged file, and of the pictures those of the chunks, or none in a single chunk.
TEST(DamagedTrack, WhoseSampleSizeCountsMoreThanTheFileHoldsKeepsItsSamples) {
  const struct {
    std::vector<ChunkRun> runs;
    uint32_t samplesPerChunk;
  } cases[] = {
      {{{1, 2}, {3, 1}, {4, 0}}, 2},
      {{{1, 5}, {1, 5}}, 5},
  };
  for (const auto& [runs, samplesPerChunk] : cases) {
    SCOPED_TRACE(runs.size());
    Track video{.samples = Samples(5, 30), .samplesPerChunk = samplesPerChunk};
    video.replace = {Stsc(runs)};
    const MovieFile intact = Movie({video, Tracks()[1]});
    EXPECT_EQ(Read(Damaged(intact, "stsz", Damage::kBillions)), Read(intact));
  }

  // In the one chunk of an 'stsc' without runs, the samples from the chunk's start to the file's
  // end are read, the first five as if the count were right; the others are made of the bytes
  // that follow, among them the sound's, which a push then cannot give again.
  const auto inChunk1 = [](uint32_t count) {
    Track video{.samples = Samples(5, 30), .samplesPerChunk = 5};
    video.replace = {Stsc({}), ConstantStsz(30, count)};
    return Movie({video, Tracks()[1]});
  };
  const auto intact = Read(inChunk1(5));
  for (const uint32_t count : {100'000U, 4'000'000'000U}) {
    SCOPED_TRACE(count);
    const MovieFile damaged = inChunk1(count);
    const Engine engine(damaged);
    ASSERT_EQ(engine.status, MP4_STATUS_OK);
    const uint64_t fitting = (damaged.Size() - damaged.offsets[0][0]) / 30;
    EXPECT_GT(fitting, 5u);
    EXPECT_EQ(engine.Info().tracks[0].sampleCount, fitting);
    EXPECT_EQ(engine.Info().entryCount, fitting + 3);
    const auto read = Read(damaged);
    ASSERT_TRUE(read.contains(kDamaged) && read.contains(kIntact));
    EXPECT_EQ(read.at(kIntact).fields, intact.at(kIntact).fields);
    const std::vector<Piece>& pieces = read.at(kDamaged).pieces;
    ASSERT_EQ(pieces.size(), fitting);
    EXPECT_EQ(std::vector(pieces.begin(), pieces.begin() + 5), intact.at(kDamaged).pieces);
  }
}

// An edit list too small for its count field places its track as if it had none, beside a track
// that comes whole. ffprobe reads it so too: its first picture at 80 ms, not at 0. So does one
// whose size field is damaged, but for a size that reaches past its parent, which ends it there.
TEST(DamagedTrack, WhoseEditListIsTooSmallForItsCountIsNotEdited) {
  Track edited = Tracks()[0];
  edited.editStart = 80;
  const MovieFile intact = Movie({edited, Tracks()[1]});
  const auto unedited = Read(Movie(Tracks()));
  EXPECT_NE(Read(intact), unedited);
  EXPECT_EQ(Read(Damaged(intact, "elst", Damage::kOnlyItsHeader)), unedited);

  // The list is the last box of its parent: one that claims more is read as if it ended there,
  // and one that claims less than its edit has none.
  EXPECT_EQ(Read(Damaged(intact, "elst", Damage::kFourLarger)), Read(intact));
  EXPECT_EQ(Read(Damaged(intact, "elst", Damage::kSizeZero)), Read(intact));
  EXPECT_EQ(Read(Damaged(intact, "elst", Damage::kFourSmaller)), unedited);
}

// A sample beyond the sizes or the chunk offsets that the box holds cannot be placed; those before
// it are read as from the undamaged file.
TEST(DamagedTrack, LosesTheSamplesThatItsShortTablesCannotPlace) {
  const MovieFile intact = Movie(Tracks());
  const auto withoutItsLastRow = [](const Bytes& table) {
    const Bytes cut(table.begin(), table.end() - 4);
    return WithSize(cut, static_cast<uint32_t>(cut.size()));
  };
  const Bytes shortTables[] = {
      withoutItsLastRow(Stsz({30, 50, 20, 40, 60})),
      withoutItsLastRow(Stco(intact.offsets[0])),
  };
  const auto whole = Read(intact);
  for (const Bytes& table : shortTables) {
    std::vector<Track> tracks = Tracks();
    tracks[0].replace = {table};
    const auto damaged = Read(Movie(tracks));
    ASSERT_TRUE(damaged.contains(kDamaged) && damaged.contains(kIntact));
    const std::vector<Piece>& pieces = whole.at(kDamaged).pieces;
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(damaged.at(kDamaged).pieces, std::vector(pieces.begin(), pieces.begin() + 4));
    EXPECT_EQ(damaged.at(kIntact), whole.at(kIntact));
  }
}

// An 'avcC' without a sequence parameter set, in the usual order of a media header before the
// table.
TEST(DamagedTrack, WhoseSampleEntryCannotBeReadHasNoStream) {
  std::vector<Track> tracks = Tracks();
  tracks[0].entry = VisualEntry({.children = AvcC({.sps = {}})});
  const auto damaged = Read(Movie(tracks));
  EXPECT_FALSE(damaged.contains(kDamaged));
  EXPECT_TRUE(damaged.contains(kIntact) &&
              damaged.at(kIntact) == Read(Movie(Tracks())).at(kIntact));
}

// The file was cut before the samples of its sound track.
TEST(DamagedTrack, WhoseSamplesAreCutOffIsDescribedByItsBoxesAlone) {
  constexpr uint32_t kVideo = 1;
  constexpr uint32_t kSound = 2;
  constexpr size_t kFirstSize = 333;
  const std::vector<Track> tracks = {
      {.samples = Samples({30, 50, 20}), .samplesPerChunk = 3},
      {.handler = "soun", .samples = Samples({kFirstSize, 8}, 1), .samplesPerChunk = 2},
  };
  const MovieFile file = Movie(tracks, {.moovFirst = true});
  const auto whole = Read(file);
  const auto unprobed =
      Read(file, {.refuses = [](size_t, size_t size) { return size == kFirstSize; }});
  const auto cut = Read(MovieFile{Slice(file.bytes, 0, file.offsets[1][0])});
  ASSERT_TRUE(cut.contains(kVideo) && cut.contains(kSound));
  EXPECT_EQ(cut.at(kVideo), whole.at(kVideo));
  const Stream& sound = cut.at(kSound);
  EXPECT_EQ(sound.fields, unprobed.at(kSound).fields);
  EXPECT_EQ(sound.config, unprobed.at(kSound).config);
  EXPECT_EQ(sound.rawConfig, unprobed.at(kSound).rawConfig);
  EXPECT_THAT(sound.pieces, testing::IsEmpty());
}

// Nothing needs the header of a fragment, nor the dependencies, sub-samples or trick play of a
// track fragment: damaged, each costs nothing. ffprobe reads every sample of these files too, but
// for the one with an 'sdtp' of 8 bytes, which it refuses as a whole.
TEST(DamagedTrack, LosesNothingByABoxOfAFragmentThatNothingNeeds) {
  const Bytes mvex = Box("mvex", Trex({.duration = 40}), Trex({.trackId = 2, .duration = 40}));
  const Bytes head = Movie({Track{}, Track{.handler = "soun"}}, {.extraMoov = mvex}).bytes;
  const Bytes subs = FullBox("subs", 0, 0, Words({1, 1}), U16(1), U16(10), U16(0), U32(0));
  const auto moof = [&](int32_t dataOffset) {
    return Box("moof", FullBox("mfhd", 0, 0, U32(1)),
               Box("traf", Tfhd(), Trun({.dataOffset = dataOffset, .sizes = {10, 10}}),
                   FullBox("sdtp", 0, 0, Hex("20 10 00 00")), subs,
                   FullBox("trik", 0, 0, Hex("40 81 00 00"))),
               Box("traf", Tfhd({.trackId = 2}), Trun({.sizes = {9}})));
  };
  const Bytes media = Box("mdat", Join(Samples(2, 10)), Join(Samples(1, 9, 1)));
  const MovieFile intact{Cat(head, moof(static_cast<int32_t>(moof(0).size() + 8)), media)};
  const auto whole = Read(intact);
  ASSERT_EQ(whole.size(), 2u);
  for (const std::string_view box : {"mfhd", "sdtp", "subs", "trik"}) {
    SCOPED_TRACE(box);
    EXPECT_EQ(Read(Damaged(intact, box, Damage::kOnlyItsHeader, "moof")), whole);
  }
  EXPECT_EQ(Read(Damaged(intact, "subs", Damage::kOneRowTooMany, "moof")), whole);
}

// Three fragments of a video and a sound track, each at its decode time. The video's track
// fragment has every box that a track fragment can do without, the last of them `last`.
struct FullFragments {
  static constexpr uint32_t kVideo = 1;
  static constexpr uint32_t kSound = 2;

  explicit FullFragments(std::string_view last = "senc") {
    const Bytes mvex =
        Box("mvex", Trex({.duration = 40}), Trex({.trackId = kSound, .duration = 40}));
    head = Movie({Track{}, Track{.handler = "soun"}}, {.extraMoov = mvex}).bytes;
    const std::map<std::string_view, Bytes> optional = {
        {"sdtp", FullBox("sdtp", 0, 0, Hex("20 10"))},
        {"subs", FullBox("subs", 0, 0, Words({1, 1}), U16(1), U16(10), U16(0), U32(0))},
        {"trik", FullBox("trik", 0, 0, Hex("40 81"))},
        {"senc", FullBox("senc", 0, 0, U32(2), Fill(16, 1))},
    };
    Bytes others;
    for (const auto& [type, box] : optional) others = type == last ? others : Cat(others, box);
    for (uint32_t i = 0; i < 3; ++i) {
      const std::vector<Bytes> video = Samples(2, 10, 2 * i + 1);
      const std::vector<Bytes> sound = Samples(1, 9, 2 * i + 2);
      const auto moof = [&](int32_t dataOffset) {
        return Box(
            "moof", FullBox("mfhd", 0, 0, U32(i + 1)),
            Box("traf", Tfhd({.trackId = kVideo}), Tfdt(80 * i + 200),
                Trun({.dataOffset = dataOffset, .sizes = {10, 10}}), others, optional.at(last)),
            Box("traf", Tfhd({.trackId = kSound}), Tfdt(40 * i + 200), Trun({.sizes = {9}})));
      };
      const int32_t dataOffset = static_cast<int32_t>(moof(0).size() + 8);
      fragments.push_back(Cat(moof(dataOffset), Box("mdat", Join(video), Join(sound))));
      samples[kVideo].push_back(video);
      samples[kSound].push_back(sound);
    }
  }

  Bytes File() const { return Cat(head, Join(fragments)); }

  Bytes head;
  std::vector<Bytes> fragments;
  std::map<uint32_t, std::vector<std::vector<Bytes>>> samples;  // by track, then fragment
};

// The size field of the first box of `type` in the fragment, changed by `change`, or to 0.
Bytes WithSizeOff(Bytes fragment, std::string_view type, std::optional<int32_t> change) {
  const auto box = std::ranges::search(fragment, Text(type)).begin() - 4;
  const uint32_t size = change ? SizeOfBox({box, fragment.end()}) + *change : 0;
  std::ranges::copy(U32(size), box);
  return fragment;
}

// A box of a track fragment whose size field is damaged costs at most its 'moof', whose samples
// may be lost or taken from the wrong bytes: the boxes after it are read where they lie, and the
// fragments after it come whole. A box that claims to run past the end of its track fragment ends
// there.
TEST(DamagedTrack, WhoseFragmentBoxHasADamagedSizeLosesNoLaterFragment) {
  const FullFragments intactFragments;
  const auto intact = Read(MovieFile{intactFragments.File()});
  ASSERT_EQ(intact.at(FullFragments::kVideo).pieces.size(), 6u);
  ASSERT_EQ(intact.at(FullFragments::kSound).pieces.size(), 3u);
  for (const std::string_view type :
       {"mfhd", "tfhd", "tfdt", "trun", "sdtp", "subs", "trik", "senc"}) {
    for (const std::optional<int32_t> change :
         {std::optional(1), std::optional(4), std::optional<int32_t>(), std::optional(-1),
          std::optional(-4)}) {
      SCOPED_TRACE(testing::Message() << type << " " << change.value_or(0) << (change ? "" : "=0"));
      FullFragments damaged;
      damaged.fragments[1] = WithSizeOff(damaged.fragments[1], type, change);
      const auto read = Read(MovieFile{damaged.File()});
      for (const uint32_t track : {FullFragments::kVideo, FullFragments::kSound}) {
        SCOPED_TRACE(track);
        ASSERT_TRUE(read.contains(track));
        const auto& samples = damaged.samples[track];
        const auto undamaged = [&](const std::vector<Piece>& pieces) {
          std::vector<Piece> kept;
          for (const Piece& piece : pieces) {
            const auto in = [&](size_t i) {
              return std::ranges::find(samples[i], piece.data) != samples[i].end();
            };
            if (in(0) || in(2)) kept.push_back(piece);
          }
          return kept;
        };
        const std::vector<Piece>& whole = intact.at(track).pieces;
        EXPECT_EQ(undamaged(read.at(track).pieces), undamaged(whole));
        EXPECT_LE(read.at(track).pieces.size(), whole.size());
      }
    }
  }
  // Each of these is the last box of its track fragment: as if it ended there, it is whole.
  for (const std::string_view last : {"sdtp", "subs", "trik", "senc"}) {
    SCOPED_TRACE(last);
    FullFragments damaged(last);
    const auto whole = Read(MovieFile{damaged.File()});
    damaged.fragments[1] = WithSizeOff(damaged.fragments[1], last, 4);
    EXPECT_EQ(Read(MovieFile{damaged.File()}), whole);
  }
}

// Damage to a track fragment, which costs it its samples, or nothing where its records are whole.
enum class FragmentDamage {
  kRunTooLong,      // its run counts one sample more than it has room for
  kNoHeader,        // its 'tfhd' is renamed to 'free'
  kHeaderTooShort,  // its 'tfhd' announces default sample flags, which it has no room for
  kCountless,       // its run, which has no records, counts 4 billion samples
};

// The fragment with the first or the last track fragment of its 'moof' damaged.
Bytes Damaged(Bytes fragment, FragmentDamage damage, bool last) {
  const std::span moof = std::span(fragment).first(SizeOfBox(fragment));
  const auto find = [&](std::string_view type) {
    const Bytes name = Text(type);
    const auto found = last ? std::ranges::find_end(moof, name) : std::ranges::search(moof, name);
    return found.begin() - 4;
  };
  switch (damage) {
    case FragmentDamage::kRunTooLong: ++find("trun")[15]; break;
    case FragmentDamage::kNoHeader: std::ranges::copy(Text("free"), find("tfhd") + 4); break;
    case FragmentDamage::kHeaderTooShort: find("tfhd")[11] |= 0x20; break;
    case FragmentDamage::kCountless:
      std::ranges::copy(U32(4'000'000'000), find("trun") + 12);
      break;
  }
  return fragment;
}

// The last track fragment of the file is damaged. Its samples take their sizes from the header
// where the run is to have no records.
TEST(DamagedTrack, LosesOnlyTheTrackFragmentThatIsDamaged) {
  constexpr uint32_t kVideo = 1;
  constexpr uint32_t kSound = 2;
  const Bytes mvex = Box("mvex", Trex({.duration = 40}), Trex({.trackId = kSound, .duration = 40}));
  const Bytes head = Movie({Track{}, Track{.handler = "soun"}}, {.extraMoov = mvex}).bytes;
  const Bytes first = Fragment({{{kVideo}, {}, Samples(3, 10)}, {{kSound}, {}, Samples(2, 9, 1)}});
  for (const FragmentDamage damage :
       {FragmentDamage::kNoHeader, FragmentDamage::kHeaderTooShort, FragmentDamage::kCountless}) {
    SCOPED_TRACE(static_cast<int>(damage));
    TfhdFields sound{.trackId = kSound};
    if (damage == FragmentDamage::kCountless) sound.size = 9;
    const Bytes last =
        Fragment({{{kVideo}, {}, Samples(3, 10, 2)}, {sound, {}, Samples(2, 9, 3)}}, 2);
    const auto intact = Read(MovieFile{Cat(head, first, last)});
    const std::vector<Piece>& pieces = intact.at(kSound).pieces;
    ASSERT_EQ(pieces.size(), 4u);

    const auto read = Read(MovieFile{Cat(head, first, Damaged(last, damage, true))});
    ASSERT_TRUE(read.contains(kVideo) && read.contains(kSound));
    EXPECT_EQ(read.at(kVideo), intact.at(kVideo));
    EXPECT_EQ(read.at(kSound).pieces, std::vector(pieces.begin(), pieces.begin() + 2));
  }
}

// Two fragments of a video and a sound track. In the first, the sound's run has no offset: it
// follows the data of the video's.
struct TwoFragments {
  static constexpr uint32_t kVideo = 1;
  static constexpr uint32_t kSound = 2;

  TwoFragments() {
    const Bytes mvex =
        Box("mvex", Trex({.duration = 40}), Trex({.trackId = kSound, .duration = 40}));
    head = Movie({Track{}, Track{.handler = "soun"}}, {.extraMoov = mvex}).bytes;
    const auto moof = [&](int32_t dataOffset) {
      return Box("moof", FullBox("mfhd", 0, 0, U32(1)),
                 Box("traf", Tfhd({.trackId = kVideo}),
                     Trun({.dataOffset = dataOffset, .sizes = {10, 10, 10}})),
                 Box("traf", Tfhd({.trackId = kSound}), Trun({.sizes = {9, 9}})));
    };
    const int32_t dataOffset = static_cast<int32_t>(moof(0).size() + 8);
    first = Cat(moof(dataOffset), Box("mdat", Join(Samples(3, 10)), Join(Samples(2, 9, 1))));
    last =
        Fragment({{{kVideo}, {}, Samples(2, 10, 2), 120}, {{kSound}, {}, Samples(2, 9, 3), 80}}, 2);
  }

  Bytes head;
  Bytes first;
  Bytes last;
};

// The first track fragment of the file is damaged. The next one's run has no offset: it follows the
// data of the lost one, which nothing says the end of.
TEST(DamagedTrack, LosesTheRunsThatFollowALostOneWithoutAnOffsetOfTheirOwn) {
  constexpr uint32_t kVideo = TwoFragments::kVideo;
  constexpr uint32_t kSound = TwoFragments::kSound;
  const auto [head, first, last] = TwoFragments();
  const auto intact = Read(MovieFile{Cat(head, first, last)});

  for (const FragmentDamage damage : {FragmentDamage::kNoHeader, FragmentDamage::kHeaderTooShort}) {
    SCOPED_TRACE(static_cast<int>(damage));
    const auto read = Read(MovieFile{Cat(head, Damaged(first, damage, false), last)});
    ASSERT_TRUE(read.contains(kVideo) && read.contains(kSound));
    for (const auto& [trackId, lost] :
         {std::pair(kVideo, size_t{3}), std::pair(kSound, size_t{2})}) {
      SCOPED_TRACE(trackId);
      const std::vector<Piece>& pieces = intact.at(trackId).pieces;
      EXPECT_EQ(read.at(trackId).pieces, std::vector(pieces.begin() + lost, pieces.end()));
    }
  }
}

// As a sample table one row too long keeps its rows, a run keeps its whole records, whether it is
// the first track fragment of the file, which a run without an offset follows, or the last. ffprobe
// reads the second file whole; of the first, it reads a fourth record from the bytes after the
// run's box, a picture of 48 bytes, and has the sound follow that.
TEST(DamagedTrack, WhoseRunCountsOneSampleTooManyIsReadAsIfItWereRight) {
  const auto [head, first, last] = TwoFragments();
  const auto intact = Read(MovieFile{Cat(head, first, last)});
  EXPECT_EQ(Read(MovieFile{Cat(head, Damaged(first, FragmentDamage::kRunTooLong, false), last)}),
            intact);
  EXPECT_EQ(Read(MovieFile{Cat(head, first, Damaged(last, FragmentDamage::kRunTooLong, true))}),
            intact);
}

}  // namespace
}  // namespace test
