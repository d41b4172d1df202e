/*
 * Builds small movie files in memory, opens them and checks what the demuxer accepts, reports and
 * still answers after a second opening or a close. Most tests hand the bytes to an Engine, whose
 * status holds the result of opening, and then call the demuxer through it. Tests about memory,
 * callbacks and reopening create the demuxer themselves, because they need control over each call
 * before and after Open. Parser numbers belong to one opened file, so a test that reopens or
 * closes expects its old number to be refused.
 */
#include <cstdlib>
#include <memory>

#include "tests/demux/engine.h"
#include "tests/support/clips.h"
#include "tests/support/failing_new.h"
#include "tests/support/memory_reader.h"

namespace test {
namespace {

const Track kTrack{.handler = "soun", .samples = Samples(3, 10)};

// Cuts away everything up to the end of the samples, which leaves the movie box because Movie puts
// it behind the media data unless told otherwise.
Bytes MovieBoxOf(const Track& track) {
  const MovieFile file = Movie({track});
  return Slice(file.bytes, file.mediaDataStart + Join(track.samples).size());
}

uint32_t StreamCountOf(IMP4Demuxer& demuxer) {
  // Starts at a count that no test expects, so a call that answers OK without writing cannot pass.
  uint32_t count = 99;
  EXPECT_EQ(demuxer.GetStreamCount(&count), MP4_STATUS_OK);
  return count;
}

TEST(Opening, NeedsAWholeMovieBoxWithSamples) {
  const Bytes file = Movie({kTrack}).bytes;
  // The cut of 60 bytes lands in the movie box, which ends the file. The last two movies are
  // whole, but one track has no samples and the other has a handler whose samples do not count.
  for (const Bytes& bytes : {Bytes(), Ftyp(), Cat(Ftyp(), Box("mdat", Zeros(50))),
                             Slice(file, 0, file.size() - 60), Movie({Track{}}).bytes,
                             Movie({Track{.handler = "hint", .samples = Samples(1, 9)}}).bytes}) {
    EXPECT_EQ(Engine(bytes).status, MP4_STATUS_INVALID_DATA) << bytes.size() << " bytes";
  }
}

TEST(Opening, SkipsOtherBoxesAndKeepsTheFirstMovieBox) {
  const Bytes extended = Cat(Box("uuid", Fill(20, 7)), LargeBox("uuid", Fill(20, 7)));
  const Bytes others =
      Cat(Box("free", Zeros(3)), Box("skip"), LargeBox("what", Zeros(5)), extended);
  // Has another track number and a single sample, so taking this box in place of the first would
  // change both the key and the data checked below.
  const Bytes secondMovie = MovieBoxOf(Track{.id = 5, .samples = Samples(1, 10)});
  Track track = kTrack;
  track.extraTrak = extended;
  // The three zeros at the end are too few for a box header, which takes 8 bytes, and must not
  // make the opening fail.
  auto sinks = Demultiplex(Movie({track}, {.before = others, .after = Cat(secondMovie, Zeros(3))}));
  ASSERT_EQ(sinks.size(), 1u);
  EXPECT_EQ(sinks[1].Data(), kTrack.samples);
}

TEST(Opening, MeetsADamagedBoxAfterTheMovieUnlessToldToStopThere) {
  // The mvhd box has no fields, so reading them runs past its end. The 200 bytes behind it make
  // sure that the box ends there and not the file.
  const Bytes damaged = Box("moov", FullBox("mvhd", 0, 0), Box("free", Zeros(200)));
  for (const bool moovFirst : {false, true}) {
    const MovieFile file = Movie({kTrack}, {.moovFirst = moovFirst, .after = damaged});
    EXPECT_EQ(Engine(file).status, MP4_STATUS_BOX_OVERRUN);
    // Must hold with the movie box on either side of the media data, so the flag cannot end the
    // walk before the movie box has been found.
    EXPECT_EQ(Engine(file, {.flags = {.stopAtMediaData = 1}}).status, MP4_STATUS_OK);
  }
}

TEST(Opening, SpansTheMediaDataFromTheFirstBoxToTheClaimedEndOfTheLast) {
  // The last box takes 8 + 2 = 10 bytes but claims 1,008. It starts 10 bytes before the end of the
  // file, so its claimed end lies 1,008 - 10 = 998 bytes beyond it.
  const Engine engine(Movie({kTrack}, {.after = WithSize(Box("mdat", Zeros(2)), 1008)}));
  ASSERT_EQ(engine.status, MP4_STATUS_OK);
  const MP4FileInfo info = engine.Info();
  EXPECT_EQ(info.mediaDataStart, engine.file.mediaDataStart);
  EXPECT_EQ(info.mediaDataStart + info.mediaDataSize, engine.file.Size() + 998);
}

TEST(Opening, TakesAFileThatIsCutShortAfterItsFirstSamples) {
  const Track track{.samples = Samples(100, 200)};
  const MovieFile file = Movie({track}, {.moovFirst = true});
  // Ends the file 5 bytes into the second sample. The movie box comes first and stays whole, so
  // the count is still 100 while only one sample can be delivered.
  Engine engine(Slice(file.bytes, 0, file.offsets[0][1] + 5));
  Parser parser(engine);
  EXPECT_EQ(engine.Streams().at(0).sampleCount, 100u);
  EXPECT_EQ(parser.Push(0).status, MP4_STATUS_OK);
  EXPECT_THAT(parser[1].Data(), testing::ElementsAre(track.samples[0]));
}

TEST(Opening, RefusesAMovieBoxThatIsCutShortInItsLastTable) {
  const Bytes file = Movie({Track{.samples = Samples(3, 9), .extraStbl = Stss({1, 3})}}).bytes;
  // The sync table takes 8 + 4 + 4 + 2 * 4 = 24 bytes at the end of the file, so each cut of 1 to
  // 23 bytes leaves a part of it.
  for (size_t missing = 1; missing < 24; ++missing) {
    EXPECT_EQ(Engine(Slice(file, 0, file.size() - missing)).status, MP4_STATUS_INVALID_DATA)
        << missing;
  }
}

TEST(Opening, FailsWhicheverReadFails) {
  const MovieFile file = Movie({kTrack});
  // An opening without failures tells how many reads there are to fail, so the loop keeps up when
  // that number changes.
  const size_t reads = Engine(file).reads;
  for (size_t read = 1; read <= reads; ++read) {
    EXPECT_LT(Engine(file, {.failingRead = read}).status, 0) << "read " << read;
  }
}

TEST(Demuxer, SurvivesAnExhaustedHeapAtEveryStep) {
  const Clip clip = LoadClip("fragmented_after_samples.mp4");
  // Fails one later allocation in each round and has no upper bound: the loop ends with the first
  // round that gets through before its allocation comes up.
  for (size_t allocation = 1;; ++allocation) {
    MemoryReader reader(clip.bytes);
    MP4SeekRequest request{.trackId = 1, .time = 1};
    // Stands if CreateDemuxer returns null, so that case counts as running out of memory too.
    Status status = MP4_STATUS_NO_MEMORY;
    // Declared after the reader, so it is destroyed before the reader it was opened on.
    std::unique_ptr<IMP4Demuxer> demuxer;
    bool failed = false;
    {
      // Confined to this block so that the checks below can allocate freely. HasFailed has to be
      // asked before the block ends.
      const FailingNew failing(allocation);
      demuxer.reset(CreateDemuxer());
      if (demuxer) status = demuxer->Open(&reader, nullptr);
      if (status == MP4_STATUS_OK) {
        // The result is either a parser number or a negative status, hence the cast before the two
        // are told apart.
        const int32_t parser = demuxer->NewParser(nullptr);
        status = parser < 0 ? static_cast<Status>(parser) : demuxer->Seek(parser, &request);
      }
      failed = failing.HasFailed();
    }
    if (failed && status == MP4_STATUS_NO_MEMORY) continue;

    // Only the probes may get by without their memory.
    ASSERT_EQ(status, MP4_STATUS_OK) << "allocation " << allocation;
    ASSERT_EQ(StreamCountOf(*demuxer), 2u) << "allocation " << allocation;
    ASSERT_EQ(request.syncDecodeNumber, 20u) << "allocation " << allocation;
    if (!failed) break;
  }
}

TEST(Demuxer, WorksWithoutCallbacksOrOptionsAndOpensASecondFile) {
  const std::unique_ptr<IMP4Demuxer> demuxer(CreateDemuxer());
  ASSERT_EQ(demuxer->Init(nullptr, nullptr), MP4_STATUS_OK);
  uint8_t byte = 0;
  uint32_t count = 0;
  // A parser can be had before any file is open, but a push to it finds no data.
  EXPECT_EQ(demuxer->PushData(demuxer->NewParser(nullptr), 0, &byte, 1, &count),
            MP4_STATUS_END_OF_DATA);
  EXPECT_EQ(demuxer->GetUVMetaData(&count, nullptr, 0), MP4_STATUS_FAILED);
  EXPECT_EQ(demuxer->Open(nullptr, nullptr), MP4_STATUS_INVALID_ARGUMENT);

  MemoryReader first(Movie({kTrack, kTrack}).bytes);
  ASSERT_EQ(demuxer->Open(&first, nullptr), MP4_STATUS_OK);
  EXPECT_EQ(StreamCountOf(*demuxer), 2u);
  const int32_t parser = demuxer->NewParser(nullptr);

  MemoryReader second(Movie({kTrack}).bytes);
  ASSERT_EQ(demuxer->Open(&second, nullptr), MP4_STATUS_OK);
  EXPECT_EQ(StreamCountOf(*demuxer), 1u);
  // The number came from the first file, and the second opening has ended its parser.
  EXPECT_EQ(demuxer->FlushParser(parser), MP4_STATUS_INVALID_ARGUMENT);
  MP4FileInfo info;
  ASSERT_EQ(demuxer->GetFileInfo(&info), MP4_STATUS_OK);
  EXPECT_EQ(info.tracks[0].sampleCount, 3u);
  // The first file had a second track, and nothing of it may linger in the summary.
  EXPECT_EQ(info.tracks[1].trackId, 0u);
}

TEST(Demuxer, CompletesTheHostsCallbacksOneByOne) {
  size_t allocations = 0;
  // Sets only the allocation callback, so the demuxer has to supply the rest itself. The context
  // carries the counter because a lambda without captures is needed for a plain function pointer.
  const MP4DemuxCallbacks callbacks{.context = &allocations,
                                    .malloc_ex = [](void* context, size_t size) {
                                      ++*static_cast<size_t*>(context);
                                      return std::malloc(size);
                                    }};
  IMP4Demuxer* demuxer = CreateDemuxer();
  MemoryReader reader(Movie({kTrack}).bytes);
  EXPECT_EQ(demuxer->Init(nullptr, &callbacks), MP4_STATUS_OK);
  EXPECT_EQ(demuxer->Open(&reader, nullptr), MP4_STATUS_OK);
  EXPECT_GT(allocations, 0u);
  DeleteDemuxer(&demuxer);
  EXPECT_EQ(demuxer, nullptr);
  // The pointer is null by now, and deleting through it again must do no harm.
  DeleteDemuxer(&demuxer);
}

TEST(Demuxer, NumbersUpTo32ParsersAndReusesTheLowestFreeNumber) {
  const Engine engine(Movie({kTrack}));
  for (int32_t number = 1; number <= 32; ++number) ASSERT_EQ(engine->NewParser(nullptr), number);
  EXPECT_EQ(engine->NewParser(nullptr), MP4_STATUS_NO_MEMORY);
  // Freeing 5 twice is accepted but frees it once: the next two parsers get 5 and 32, not 5 and 5.
  for (const int32_t number : {32, 5, 5}) EXPECT_EQ(engine->FreeParser(number), MP4_STATUS_OK);
  EXPECT_EQ(engine->NewParser(nullptr), 5);
  EXPECT_EQ(engine->NewParser(nullptr), 32);
}

TEST(Demuxer, RejectsBadArguments) {
  const Engine engine(Movie({kTrack}));
  ASSERT_EQ(engine->NewParser(nullptr), 1);
  Sink sink;
  MP4SeekRequest request{.trackId = 1};
  uint8_t byte = 0;
  uint32_t consumed = 0;
  std::vector<Status> answers = {
      engine->FreeParser(0),
      engine->FreeParser(33),
      engine->GetFileInfo(nullptr),
      engine->Seek(1, nullptr),
      engine->SeekToSync(1, nullptr),
      engine->AttachDeliverer(1, 2, &sink),
      engine->PushData(1, 0, nullptr, 1, &consumed),
  };
  // Only parser 1 exists. Number 2 is within the range of 1 to 32 but not in use, and the others
  // lie outside it.
  for (const int32_t parser : {INT32_MIN, -1, 0, 2, 33}) {
    answers.insert(answers.end(),
                   {engine->FlushParser(parser), engine->AttachDeliverer(parser, 1, &sink),
                    engine->Seek(parser, &request), engine->SeekToSync(parser, &request),
                    engine->PushData(parser, 0, &byte, 1, &consumed)});
  }
  EXPECT_THAT(answers, testing::Each(MP4_STATUS_INVALID_ARGUMENT));
  EXPECT_EQ(consumed, 0u);
}

Bytes Meta(std::string_view handler, const Bytes& content) {
  return FullBox("meta", 0, 0, Hdlr(handler), content);
}

// The text has 8 characters. The zero that ends it in the box is not part of the length reported
// below.
const Bytes kXml = FullBox("xml ", 0, 0, Text("<title/>"), U8(0));

TEST(Demuxer, KeepsOnlyTheSummaryAndMetadataAfterClosing) {
  const Engine engine(Movie({kTrack}, {.extraMoov = Meta("cfmd", kXml)}));
  const int32_t parser = engine->NewParser(nullptr);
  ASSERT_EQ(engine->Close(), MP4_STATUS_OK);
  // Everything taken from the host's allocator is back after Close, yet the summary and the
  // metadata can still be read.
  EXPECT_EQ(engine.hostBlocks, 0u);
  EXPECT_THAT(engine.Streams(), testing::IsEmpty());
  EXPECT_EQ(engine->FlushParser(parser), MP4_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(engine.Info().tracks[0].sampleCount, 3u);
  uint32_t length = 0;
  EXPECT_EQ(engine->GetUVMetaData(&length, nullptr, 0), MP4_STATUS_OK);
  EXPECT_EQ(length, 8u);
}

TEST(UltraViolet, MetadataIsCopiedWithoutATerminatorIfItFits) {
  const Engine engine(Movie({kTrack}, {.extraMoov = Meta("cfmd", kXml)}));
  // One byte more than the text needs, so a terminator written behind it would replace the last
  // '#'.
  Bytes buffer = Fill(9, '#');
  uint32_t length = 0;
  EXPECT_EQ(engine->GetUVMetaData(&length, buffer.data(), 7), MP4_STATUS_FAILED);
  // The length is reported even when the buffer is too small, so a caller can ask first and then
  // allocate.
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(buffer, Fill(9, '#'));
  EXPECT_EQ(engine->GetUVMetaData(&length, buffer.data(), 8), MP4_STATUS_OK);
  EXPECT_EQ(buffer, Text("<title/>#"));
}

TEST(UltraViolet, MetadataMustBeInTheFirstMetadataBoxUnderItsOwnHandler) {
  // In turn: no box, another handler, no XML, no handler at all, and the right box in second
  // place.
  for (const Bytes& boxes :
       {Bytes(), Meta("mdir", kXml), Meta("cfmd", {}), FullBox("meta", 0, 0, kXml),
        Cat(Meta("mdir", {}), Meta("cfmd", kXml))}) {
    const Engine engine(Movie({kTrack}, {.extraMoov = boxes}));
    ASSERT_EQ(engine.status, MP4_STATUS_OK);
    uint32_t length = 99;
    EXPECT_EQ(engine->GetUVMetaData(&length, nullptr, 0), MP4_STATUS_FAILED);
    EXPECT_EQ(length, 0u);
  }
}

}  // namespace
}  // namespace test
