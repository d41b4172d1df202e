/*
 * Exercises the movie box tree from CMP4MovieAtom down to the sample table, both reading and
 * building it. Reading tests hand built bytes to ReadAs, then look at the status, the child types
 * and the pointers that lead from 'moov' through 'trak', 'mdia' and 'minf' to 'stbl'. Sample
 * entries are parsed in a second stage that needs a handler, which 'minf' takes from its media
 * header, so several tests put that header before and after the table. Building tests call Init
 * and CreateTrack and then inspect the tree or the bytes it writes.
 */
#include "mp4box/movie/movie_atom.h"
#include "mp4box/opaque_atoms.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

using testing::ElementsAre;
using Types = std::vector<std::string>;

Bytes Stbl(const Bytes& stsd) { return Box("stbl", stsd, Stts({}), Stsc({}), Stco({})); }

// The movie box of a file with this one track.
Bytes Moov(const Track& track, const Bytes& extraMoov = {}) {
  // With moovFirst the file runs 'ftyp', 'moov', the eight-byte 'mdat' header, then the media
  // data, so the movie box is what lies between the end of 'ftyp' and mediaDataStart - 8.
  const MovieFile file = Movie({track}, {.moovFirst = true, .extraMoov = extraMoov});
  return Slice(file.bytes, Ftyp().size(), file.mediaDataStart - 8 - Ftyp().size());
}

// Moves the cursor that the movie itself keeps, so it needs a non-const movie and affects later
// calls of GetNextTrack.
std::vector<int32_t> TrackIds(CMP4MovieAtom& moov) {
  std::vector<int32_t> ids;
  for (auto* track = moov.GetFirstTrack(); track != nullptr; track = moov.GetNextTrack()) {
    ids.push_back(track->GetTrackID());
  }
  return ids;
}

TEST(Movie, WalksItsTracksAndThenStartsOver) {
  const auto moov = ReadAs<CMP4MovieAtom>(
      Box("moov", Box("trak", Tkhd({.trackId = 5})), Mvhd(), Box("trak", Tkhd({.trackId = 3}))));
  ASSERT_EQ(moov.status, MP4_STATUS_OK);
  // A movie that was just read already stands on its first track, 5, so the first call gives the
  // second one. The 'mvhd' between the two is passed over.
  EXPECT_EQ(moov->GetNextTrack()->GetTrackID(), 3);
  EXPECT_THAT(TrackIds(*moov), ElementsAre(5, 3));
  // The walk in TrackIds ran until it met null, and the call after that begins again at track 5.
  EXPECT_EQ(moov->GetNextTrack()->GetTrackID(), 5);

  CMP4MovieAtom empty;
  EXPECT_EQ(empty.GetNextTrack(), nullptr);
  EXPECT_EQ(empty.GetFirstTrack(), nullptr);
}

TEST(Movie, DropsATrackThatIsCutShort) {
  const Bytes whole = Box("moov", Box("trak", Tkhd()), Box("trak", Tkhd({.trackId = 2})));
  // The missing byte is the last of the second 'trak'. That track is dropped, while the first,
  // with the default ID 1, stays usable despite the error status.
  const auto moov = ReadAs<CMP4MovieAtom>(Slice(whole, 0, whole.size() - 1));
  EXPECT_EQ(moov.status, MP4_STATUS_END_OF_DATA);
  EXPECT_THAT(ChildTypes(*moov), ElementsAre("trak"));
  EXPECT_THAT(TrackIds(*moov), ElementsAre(1));
}

// Whether its track can be read is not the tree's to say: it holds the rest of the table, and the
// rest of the movie.
TEST(Movie, KeepsASampleTableThatLacksATableThatItMustHave) {
  for (const char* table : {"stsd", "stts", "stsc", "stco"}) {
    SCOPED_TRACE(table);
    // 'mvex' comes after the track, so finding it below shows that reading went on past the
    // incomplete table.
    const auto moov = ReadAs<CMP4MovieAtom>(Moov({.omit = {table}}, Box("mvex", Trex())));
    EXPECT_EQ(moov.status, MP4_STATUS_OK);
    const CMP4SampleTableAtom* stbl = moov->GetFirstTrack()->GetSampleTable();
    ASSERT_NE(stbl, nullptr);
    EXPECT_THAT(ChildTypes(*stbl), testing::Not(testing::Contains(table)));
    EXPECT_THAT(ChildTypes(*stbl), testing::Contains("stsz"));
    EXPECT_NE(moov->mvex, nullptr);
  }
}

TEST(Movie, KeepsMetadataInTheFormThatReads) {
  // In 'badHeader' a size of 1 announces a 64-bit size, and that size is 0, less than the header
  // itself. "only plain" read as a plain box is one child of 20 bytes that covers everything; read
  // as a full box it starts four bytes later, right on the bad header. In "neither", a plain
  // reading takes a child of 16 bytes and a full one skips 4 and takes a child of 12, so both
  // arrive at the bad header.
  const Bytes xml = FullBox("xml ", 0, 0, Text("<a/>"));
  // A full box's children begin four bytes later than a plain one's, which decides who meets this.
  const Bytes badHeader = Cat(U32(1), Text("abcd"), U64(0));
  const struct {
    const char* name;
    Bytes meta;
    Status status;
    bool plain;
  } kCases[] = {
      {"ISO", FullBox("meta", 0, 0, Hdlr("cfmd"), xml), MP4_STATUS_OK, false},
      {"QuickTime", Box("meta", Hdlr("mdta"), xml), MP4_STATUS_OK, false},
      {"empty", Box("meta"), MP4_STATUS_OK, false},
      {"only plain", Box("meta", U32(20), badHeader), MP4_STATUS_OK, true},
      {"neither", Box("meta", Words({16, 12, 0, 0}), badHeader), MP4_STATUS_UNSUPPORTED_OPERATION,
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto moov = ReadAs<CMP4MovieAtom>(Box("moov", c.meta, Mvhd()));
    EXPECT_EQ(moov.status, c.status);
    // 'mvhd' follows the metadata, so it is there only if the movie was read beyond it.
    EXPECT_EQ(moov->mvhd != nullptr, c.status == MP4_STATUS_OK);
    CMP4BaseAtom* child = moov->FindChild("meta"_4cc);
    // moov->meta is set for the plain form alone. Otherwise the child is a CGenericMetaAtom that
    // has to be looked up by type, and it is in the tree even when neither form could be read.
    EXPECT_EQ(moov->meta, c.plain ? child : nullptr);
    EXPECT_EQ(dynamic_cast<CGenericMetaAtom*>(child) != nullptr, !c.plain);
  }
}

// A 'meta' that claims more than its movie box would be read as if it ended there, and one that
// claims less than its header as an empty one.
TEST(Movie, AllocatesNothingForMetadataThatIsNotThere) {
  const struct {
    uint32_t size;
    Status status;
    std::vector<std::string> children;
  } kCases[] = {{UINT32_MAX, MP4_STATUS_END_OF_DATA, {}}, {4, MP4_STATUS_OK, {"meta"}}};
  for (const auto& [size, status, children] : kCases) {
    // Without an argument FailingNew serves here as a tally of requested bytes. A buffer sized
    // from the claimed 4 GiB would go far beyond the limit of 10,000.
    const FailingNew heap;
    const Bytes moov = Box("moov", WithSize(Box("meta", Zeros(8)), size));
    // The movie box must claim as much as its 'meta'; otherwise the large claim would be cut down
    // to the parent's end and would not be put to the test.
    const auto read = ReadAs<CMP4MovieAtom>(size == UINT32_MAX ? WithSize(moov, size) : moov);
    EXPECT_LT(heap.bytesAsked, 10'000u);
    EXPECT_EQ(read.status, status);
    EXPECT_EQ(ChildTypes(*read), children);
  }
}

// Includes two boxes that the reader is expected to leave out, 'udta' in the movie and 'chap' in
// 'tref', and two 'pssh' boxes, of which both are kept.
Bytes MoovWithEveryChild() {
  const Bytes uuid = Box("uuid", Zeros(20));
  return Moov({.samples = Samples(2, 10),
               .editStart = 0,
               .extraTrak = Cat(Box("tref", Box("sync", U32(2)), Box("chap", U32(3))), uuid)},
              Cat(FullBox("iods", 0, 0, Hex("10 07 004F FFFFFFFFFF")), uuid, Box("mvex", Trex()),
                  FullBox("pssh", 0, 0, Zeros(20)), FullBox("pssh", 0, 0, Zeros(20)),
                  FullBox("meta", 0, 0, Hdlr("cfmd")), Box("udta")));
}

TEST(Movie, TakesEveryKindOfChild) {
  const auto moov = ReadAs<CMP4MovieAtom>(MoovWithEveryChild());
  ASSERT_EQ(moov.status, MP4_STATUS_OK);
  EXPECT_EQ(ChildTypes(*moov),
            (Types{"mvhd", "trak", "iods", "uuid", "mvex", "pssh", "pssh", "meta"}));
  const CMP4TrackAtom& trak = *moov->GetFirstTrack();
  EXPECT_EQ(ChildTypes(trak), (Types{"tkhd", "edts", "mdia", "tref", "uuid"}));
  EXPECT_EQ(ChildTypes(*trak.edts), Types{"elst"});
  EXPECT_EQ(ChildTypes(*trak.tref), Types{"sync"});
  EXPECT_EQ(ChildTypes(*trak.mdia->minf->dinf), Types{"dref"});
}

TEST(Movie, ReportsEveryAllocationThatFails) {
  // With the media header behind the sample table, the entries are parsed only when 'smhd'
  // arrives, which brings the allocations of that later path into the loop as well.
  const Bytes headerLast =
      Box("trak",
          Box("mdia", Box("minf", Stbl(Stsd({SoundEntry()})), FullBox("smhd", 0, 0, Zeros(4)))));
  for (const Bytes& bytes : {MoovWithEveryChild(), Box("moov", headerLast)}) {
    for (size_t failing = 1;; ++failing) {
      CMP4BaseStream stream;
      CMP4BaseAtom header;
      ASSERT_EQ(stream.OpenMemoryCopy(bytes.data(), bytes.size()), MP4_STATUS_OK);
      ASSERT_EQ(header.Read(&stream), MP4_STATUS_OK);
      // Declared after the stream and the header are set up, so that the count starts with the
      // movie atom and its reading.
      const FailingNew heap(failing);
      const Status status = CMP4MovieAtom(header).Read(&stream);
      // Once `failing` exceeds the number of allocations that the reading makes, nothing fails and
      // the loop is done. Until then each round must end in MP4_STATUS_NO_MEMORY, so a failure
      // that is swallowed somewhere shows up with its number.
      if (!heap.HasFailed()) break;
      ASSERT_EQ(status, MP4_STATUS_NO_MEMORY) << failing;
    }
  }
}

TEST(Movie, ReportsEveryReadThatFails) {
  const Bytes bytes = MoovWithEveryChild();
  for (size_t failing = 1;; ++failing) {
    MemoryReader reader(bytes);
    CMP4BaseStream stream;
    CMP4BaseAtom header;
    ASSERT_EQ(stream.OpenReader(&reader), MP4_STATUS_OK);
    ASSERT_EQ(header.Read(&stream), MP4_STATUS_OK);
    // Counts from the reads already spent on opening the stream and on the box header. If those
    // took 2, round 1 fails the third read, the first that belongs to the movie atom.
    reader.failingRead = reader.reads + failing;
    const Status status = CMP4MovieAtom(header).Read(&stream);
    // The failing read was never reached, so the movie needs fewer reads than `failing` and every
    // one of them has been tried.
    if (reader.reads < reader.failingRead) break;
    ASSERT_EQ(status, MP4_STATUS_IO_ERROR) << failing;
  }
}

TEST(MediaInformation, ParsesTheEntriesOnceAsItsHeaderDirects) {
  const Bytes gmin = FullBox("gmin", 0, 0, Zeros(12));
  // Each header is tried before and after the table. A 'gmhd' with no 'tmcd' inside is the one
  // case where the order matters: the handler stays 0 when it comes first and is 'tmcd' when it
  // comes last. 'hmhd' leaves it 0 both times.
  const struct {
    Bytes header;
    FourCC headerFirst, headerLast;  // the handler that the entries are parsed for
  } kCases[] = {
      {FullBox("vmhd", 0, 1, Zeros(8)), "vide"_4cc, "vide"_4cc},
      {FullBox("smhd", 0, 0, Zeros(4)), "soun"_4cc, "soun"_4cc},
      {FullBox("nmhd", 0, 0), "odsm"_4cc, "odsm"_4cc},
      {FullBox("sthd", 0, 0), "subt"_4cc, "subt"_4cc},
      {Box("gmhd", gmin, Box("tmcd", FullBox("tcmi", 0, 0, Zeros(21)))), "tmcd"_4cc, "tmcd"_4cc},
      {Box("gmhd", gmin), 0, "tmcd"_4cc},
      {FullBox("hmhd", 0, 0, Zeros(16)), 0, 0},
  };
  // An empty entry list can be parsed for any of these handlers, even for 'odsm', whose entries
  // are not supported.
  const Bytes stbl = Stbl(Stsd({}));
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.header));
    const auto first = ReadAs<CMP4MediaInformationAtom>(Box("minf", c.header, stbl));
    const auto last = ReadAs<CMP4MediaInformationAtom>(Box("minf", stbl, c.header));
    ASSERT_EQ(first.status, MP4_STATUS_OK);
    ASSERT_EQ(last.status, MP4_STATUS_OK);
    EXPECT_EQ(first->stbl->stsd->handlerType, c.headerFirst);
    EXPECT_EQ(last->stbl->stsd->handlerType, c.headerLast);
  }

  // One header before the table and two after it give three occasions to parse. Parsing again
  // would add the same entry again, so the size must stay 1.
  const Bytes& smhd = kCases[1].header;
  const auto repeated =
      ReadAs<CMP4MediaInformationAtom>(Box("minf", smhd, Stbl(Stsd({SoundEntry()})), smhd, smhd));
  EXPECT_EQ(repeated->stbl->stsd->entries.size(), 1u);
}

// The samples are read from the last, whichever tables each has, and its entries are parsed.
TEST(MediaInformation, KeepsEverySampleTable) {
  const Bytes smhd = FullBox("smhd", 0, 0, Zeros(4));
  const Bytes whole = Stbl(Stsd({SoundEntry()}));
  // Differs from `whole` in two ways, no 'stco' and two entries instead of one, so that the checks
  // below can tell which of the two tables box->stbl points to.
  const Bytes withoutOffsets = Box("stbl", Stsd({SoundEntry(), SoundEntry()}), Stts({}), Stsc({}));
  for (const Bytes& minf :
       {Box("minf", smhd, whole, withoutOffsets), Box("minf", whole, withoutOffsets, smhd)}) {
    const auto box = ReadAs<CMP4MediaInformationAtom>(minf);
    ASSERT_EQ(box.status, MP4_STATUS_OK);
    EXPECT_THAT(ChildTypes(*box), testing::Contains("stbl").Times(2));
    ASSERT_NE(box->stbl, nullptr);
    EXPECT_EQ(box->stbl->stco, nullptr);
    EXPECT_EQ(box->stbl->stsd->entries.size(), 2u);
  }
}

TEST(MediaInformation, ReadsOnPastDamagedEntriesWhicheverOfItsChildrenCameFirst) {
  const Bytes smhd = FullBox("smhd", 0, 0, Zeros(4));
  // The second entry claims eight bytes, less than its fixed fields take, so parsing stops there.
  // The intact third entry is lost too, but the status of 'minf' stays OK.
  const Bytes stbl = Stbl(Stsd({SoundEntry(), WithSize(SoundEntry(), 8), SoundEntry()}));
  for (const Bytes& minf : {Box("minf", smhd, stbl), Box("minf", stbl, smhd)}) {
    const auto box = ReadAs<CMP4MediaInformationAtom>(minf);
    ASSERT_EQ(box.status, MP4_STATUS_OK);
    ASSERT_NE(box->stbl, nullptr);
    EXPECT_NE(box->stbl->stsd->GetEntry(1), nullptr);  // read before the damage
    EXPECT_EQ(box->stbl->stsd->GetEntry(2), nullptr);
  }
}

TEST(Track, AnswersForWhateverBoxesItHas) {
  // Some getters return a status code in place of a value, and the two codes differ: kAbsent where
  // 'tkhd', 'mdia' or 'hdlr' is missing, kNoTable for a count whose table cannot be reached.
  constexpr int64_t kAbsent = MP4_STATUS_NO_MEMORY;
  constexpr int64_t kNoTable = MP4_STATUS_INVALID_ARGUMENT;
  constexpr int64_t kSound = "soun"_4cc;
  // "none" names no box, so that row is the complete track: 6 samples at 3 to a chunk make 2
  // chunks. The duration of 100 comes from 'tkhd', since it is 0 without that box and unchanged
  // without 'mdhd'. Without 'smhd' nothing directs the parsing of the entries, so the
  // configurations have 0 bytes, and the rate is 1 rather than the 0 of a missing table.
  const struct {
    std::string_view omitted;
    // ID, handler, duration, timescale, samples, chunks, rate, bytes of both configurations
    std::vector<int64_t> answers;
  } kCases[] = {
      {"none", {7, kSound, 100, 44100, 6, 2, 48000, 2, 2}},
      {"tkhd", {kAbsent, kSound, 0, 44100, 6, 2, 48000, 2, 2}},
      {"mdia", {7, kAbsent, 100, 0, kAbsent, kAbsent, 0, 0, 0}},
      {"hdlr", {7, kAbsent, 100, 44100, 6, 2, 48000, 2, 2}},
      {"mdhd", {7, kSound, 100, 0, 6, 2, 48000, 2, 2}},
      {"minf", {7, kSound, 100, 44100, kNoTable, kNoTable, 0, 0, 0}},
      {"stbl", {7, kSound, 100, 44100, kNoTable, kNoTable, 0, 0, 0}},
      {"stsz", {7, kSound, 100, 44100, kNoTable, 2, 48000, 2, 2}},
      {"smhd", {7, kSound, 100, 44100, 6, 2, 1, 0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.omitted);
    const auto moov = ReadAs<CMP4MovieAtom>(Moov({.id = 7,
                                                  .handler = "soun",
                                                  .timescale = 44100,
                                                  .samples = Samples(6, 10),
                                                  .duration = 735,
                                                  .samplesPerChunk = 3,
                                                  .omit = {c.omitted}}));
    ASSERT_EQ(moov.status, MP4_STATUS_OK);
    const CMP4TrackAtom& track = *moov->GetFirstTrack();
    const uint8_t* config = nullptr;
    const std::vector<int64_t> answers = {track.GetTrackID(),
                                          track.GetHandlerType(),
                                          static_cast<int64_t>(track.GetTrackDuration()),
                                          track.GetMediaTimescale(),
                                          track.GetSampleCount(),
                                          track.GetChunkCount(),
                                          track.GetSampleRate(),
                                          track.GetDecoderConfig(&config),
                                          track.GetRawDecoderConfig(&config)};
    EXPECT_EQ(answers, c.answers);
  }
}

TEST(Track, TakesTheTimescaleForARateThatIsNotStated) {
  const auto moov =
      ReadAs<CMP4MovieAtom>(Moov({.handler = "soun",
                                  .timescale = 44100,
                                  .entry = SoundEntry({.format = "twos", .sampleRate = 0})}));
  EXPECT_EQ(moov->GetFirstTrack()->GetSampleRate(), 44100u);
}

TEST(BuiltMovie, HasTheDefaultChildrenOfItsVariant) {
  const Types plainTrack = {"tkhd", "mdia"};
  const Types editedTrack = {"tkhd", "edts", "mdia"};
  const Types plainMinf = {"vmhd", "dinf", "stbl"};
  // Options 3, 6, 7 and 9 add 'edts' to the track, and 7 also puts a 'hdlr' into 'minf'. For
  // option 34 the exact value counts: 9 adds a 'pssh' ahead of the track, 10 does not.
  const struct {
    MP4AtomSettings settings;
    Types moov, trak, minf;
  } kCases[] = {
      {{}, {"mvhd", "trak"}, plainTrack, plainMinf},
      {{.layoutOption3 = 1}, {"mvhd", "trak"}, editedTrack, plainMinf},
      {{.layoutOption6 = 1}, {"mvhd", "trak"}, editedTrack, plainMinf},
      {{.layoutOption7 = 1}, {"mvhd", "trak"}, editedTrack, {"vmhd", "hdlr", "dinf", "stbl"}},
      {{.layoutOption9 = 1}, {"mvhd", "trak"}, editedTrack, plainMinf},
      {{.layoutOption34 = 9}, {"mvhd", "pssh", "trak"}, plainTrack, plainMinf},
      {{.layoutOption34 = 10}, {"mvhd", "trak"}, plainTrack, plainMinf},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    const ScopedSettings settings(c.settings);
    CMP4MovieAtom built;
    ASSERT_EQ(built.Init(), MP4_STATUS_OK);
    ASSERT_EQ(built.CreateTrack(2), MP4_STATUS_OK);

    // Reading the written bytes back compares what reaches the file, not merely what the builder
    // holds in memory.
    const auto moov = ReadAs<CMP4MovieAtom>(Written(built));
    ASSERT_EQ(moov.status, MP4_STATUS_OK);
    EXPECT_EQ(ChildTypes(*moov), c.moov);
    const CMP4TrackAtom& trak = *moov->GetFirstTrack();
    EXPECT_EQ(ChildTypes(trak), c.trak);
    EXPECT_EQ(ChildTypes(*trak.mdia), (Types{"mdhd", "hdlr", "minf"}));
    EXPECT_EQ(ChildTypes(*trak.mdia->minf), c.minf);
    EXPECT_EQ(ChildTypes(*trak.mdia->minf->dinf), Types{"dref"});
  }
}

TEST(BuiltMovie, PutsTrackOneFirstOnlyInTheVariantThatAsksForIt) {
  const std::pair<uint32_t, std::vector<int32_t>> kCases[] = {{0, {2, 3, 1}}, {1, {1, 2, 3}}};
  for (const auto& [option, order] : kCases) {
    const ScopedSettings settings({.layoutOption6 = option});
    CMP4MovieAtom moov;
    ASSERT_EQ(moov.Init(), MP4_STATUS_OK);
    for (const int32_t id : {2, 3, 1}) ASSERT_EQ(moov.CreateTrack(id), MP4_STATUS_OK);
    EXPECT_EQ(TrackIds(moov), order);
    EXPECT_EQ(TrackIds(*ReadAs<CMP4MovieAtom>(Written(moov))), order);
    // Track 1 moves ahead of the other tracks but not ahead of 'mvhd', which stays the first
    // child.
    EXPECT_EQ(moov.childList.front().get(), moov.mvhd);
  }
}

TEST(BuiltMovie, HasMetadataOnlyInThePlainForm) {
  CMP4MovieAtom moov;
  EXPECT_EQ(moov.CreateMeta(/*plainForm=*/false), MP4_STATUS_UNSUPPORTED);
  ASSERT_EQ(moov.CreateMeta(/*plainForm=*/true), MP4_STATUS_OK);
  EXPECT_THAT(ChildTypes(*moov.meta), ElementsAre("hdlr", "xml "));
}

TEST(BuiltMovie, PadsItselfToTheReservedSizeOrFails) {
  CMP4MovieAtom moov;
  ASSERT_EQ(moov.Init(), MP4_STATUS_OK);
  const Bytes mvhd = Written(*moov.mvhd);
  moov.reservedSize = 4096;
  // There is no 'free' box yet that could take up the difference, so a reserved size cannot be
  // met.
  EXPECT_EQ(TryWrite(moov).status, MP4_STATUS_INVALID_ARGUMENT);

  ASSERT_EQ(moov.AppendChild(std::make_unique<CMP4FreeSpaceAtom>(CMP4BaseAtom("free"_4cc))),
            MP4_STATUS_OK);
  // The headers of 'moov' and 'free' take eight bytes each. The 'free' box gets the rest: one byte
  // at least + 1, none at `least`, and at least - 1 not even its header would fit.
  const size_t least = 16 + mvhd.size();
  for (const size_t reserved : {size_t{4096}, least + 1, least}) {
    moov.reservedSize = reserved;
    EXPECT_EQ(Written(moov), Box("moov", mvhd, Box("free", Zeros(reserved - least))));
  }
  moov.reservedSize = least - 1;
  EXPECT_EQ(TryWrite(moov).status, MP4_STATUS_INVALID_ARGUMENT);
}

TEST(BuiltTrack, GivesEachReferenceItsType) {
  CMP4TrackReferenceAtom tref;
  ASSERT_EQ(tref.CreateChild("sync"_4cc), MP4_STATUS_OK);
  ASSERT_EQ(tref.CreateChild("mpod"_4cc), MP4_STATUS_OK);
  EXPECT_EQ(Written(tref), Box("tref", Box("sync"), Box("mpod")));
}

}  // namespace
}  // namespace test
