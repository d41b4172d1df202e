// How the library reads files: back ends, failures, sleep and wake.

#include <cstdio>
#include <filesystem>

#include "tests/api/fixtures.h"

namespace test {
namespace {

using testing::IsEmpty;

// Enough to fill the input buffer several times.
std::vector<Bytes> ManySamples() { return Samples(20, 5000); }

// The C runtime hands out the lowest free descriptor, so this one moves when another stays open.
int NextDescriptor(const Path& anyFile) {
  // The probe closes its file again, so calling it leaves the count of open descriptors as it was.
  // The path has to name a file that exists on disk, even where the test's movies are served by
  // the host.
  std::FILE* file = std::fopen(NarrowName(anyFile).c_str(), "rb");
  const int descriptor = fileno(file);
  std::fclose(file);
  return descriptor;
}

// The open functions come in two widths, and the library looks for the one it needs when a file is
// opened, not when the instance is made. So an instance that lacks one width must refuse names of
// that width and still open the same file by the other.
TEST(Input, NeedsTheOpenFunctionForTheWidthOfTheName) {
  const struct {
    BackEnd backEnd;
    NameWidth missing;
    const char* message;
  } cases[] = {
      {BackEnd::kCallbacks, NameWidth::kNarrow,
       "Invalid mp4_external_open_callback function pointer"},
      {BackEnd::kCallbacks, NameWidth::kWide,
       "Invalid mp4_external_open_callbackW function pointer"},
      {BackEnd::kIoStruct, NameWidth::kNarrow, "Invalid pfn_vl_external_open function pointer"},
      {BackEnd::kIoStruct, NameWidth::kWide, "Invalid pfn_vl_external_openW function pointer"},
  };
  for (const auto& [backEnd, missing, message] : cases) {
    FakeHost host(backEnd);
    const Path path = host.AddFile("a.mp4", Movie({Video(Samples(1, 9))}));
    // Both the settings and the structure lose their function, so the same lines serve either back
    // end. This has to happen before the first open, which makes the instance and with it the
    // library's copy of the settings.
    if (missing == NameWidth::kWide) {
      host.settings.openCallbackW = nullptr;
      host.io.pfn_vl_external_openW = nullptr;
    } else {
      host.settings.openCallback = nullptr;
      host.io.pfn_vl_external_open = nullptr;
    }
    EXPECT_REFUSED(host.Open(path, missing), kError, message, "Unknown file type");
    EXPECT_EQ(host.Open(path, missing == NameWidth::kWide ? NameWidth::kNarrow : NameWidth::kWide),
              kOk);
  }
}

// The name holds a letter outside ASCII and a %s. The message would come out differently if the
// name were used as a format string, or if the wide open kept the name for printing in another
// form than the narrow one.
TEST(Input, NamesAPlainFileThatItCannotOpenInNarrowText) {
  for (const NameWidth width : kNameWidths) {
    FakeHost host(BackEnd::kPlainFiles);
    const Path path = host.AddFile(u"für 100%s.mp4", Movie({Video(Samples(1, 9))}));
    ASSERT_EQ(host.Open(path, width), kOk);
    // This parser sleeps before the file is removed, so it holds no handle then, and its wake has
    // to open a file that is gone.
    HostParser sleeper(host);
    ASSERT_EQ(sleeper.Sleep(), kOk);
    std::filesystem::remove(path);

    const std::string message = "Unable to open file " + NarrowName(path);
    // A parser number of 0 stands for a parser that could not be made. The open has succeeded by
    // now, so what fails here is the parser's own handle.
    EXPECT_REFUSED(HostParser(host).number, 0, message);
    EXPECT_REFUSED(sleeper.Wake(), kError, message);
    EXPECT_REFUSED(mp4DemuxUpdateFilesize(host.instance, sleeper.number, 0), kError,
                   "Unable to get the size of the input file");
  }
}

// Opening an instance leaves no handle behind; a parser opens its own when it is made. The counts
// follow two parsers through reading, sleep, freeing and the close of the instance, for handles
// from the host as well as from the C runtime.
TEST(Input, HoldsOneHandleForEachParserThatIsAwake) {
  for (const BackEnd backEnd : kBackEnds) {
    SCOPED_TRACE(backEnd);
    FakeHost host(backEnd);
    const Bytes part = Movie({Video(Samples(2, 9))}).bytes;
    const Path list = host.AddList({part, part});
    const int firstFree = NextDescriptor(list);
    // Two counts are added so that one expression serves the three kinds of input. The host counts
    // the handles it gave out itself; for plain files the lowest free descriptor moves instead. If
    // it was 3 before and two parsers hold 3 and 4, it is now 5, and 5 - 3 gives 2.
    const auto held = [&] {
      return static_cast<int>(host.OpenHandles()) + NextDescriptor(list) - firstFree;
    };

    ASSERT_EQ(host.Open(list), kOk);
    EXPECT_EQ(held(), 0);
    HostParser first(host);
    HostParser second(host);
    // This parser goes through both parts of the list. The count stays at two afterwards, so it
    // has not kept the first part open beside the second.
    EXPECT_EQ(second.ReadAll(), Outcome::kEnd);
    EXPECT_EQ(held(), 2);
    EXPECT_EQ(second.Sleep(), kOk);
    EXPECT_EQ(held(), 1);
    // Its handle went with the sleep, so freeing the sleeping parser must not lower the count a
    // second time.
    second.Free();
    EXPECT_EQ(held(), 1);
    // The first parser is still awake here; closing the instance has to close its handle too.
    mp4DemuxClose(host.instance);
    EXPECT_EQ(held(), 0);
  }
}

// Sizes 1, 3, 4 and 5 are smaller than the eight bytes of a box header, so a header has to be put
// together from several reads. A size of 0 asks for the default, a block of 0x200000 bytes, or 2
// MiB.
TEST(Input, OpensWithABufferOfAnySize) {
  const std::vector<Bytes> samples = Samples(5, 300);
  for (const uint32_t size : {1u, 3u, 4u, 5u, 64u, 0u}) {
    SCOPED_TRACE(size);
    FakeHost host;
    host.settings.openBufferSize = size;
    ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Video(samples)}))), kOk);
    // This is checked before a parser exists, because a parser reads through a buffer of its own
    // and its reads would count towards largestRead too.
    EXPECT_TRUE(size == 0 ? host.largestBlock == 0x200000 : host.largestRead == size);
    HostParser parser(host);
    ASSERT_EQ(parser.Add(0), kOk);
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_TRUE(Same(parser.BytesOf(0), samples));
  }
}

// A first open without faults counts the reads that the file takes. The loop then opens the same
// file once for each of them and lets just that read fail, so no read's result can go unchecked.
TEST(Input, AnyReadErrorFailsTheOpen) {
  FakeHost host;
  host.settings.openBufferSize = 64;
  // The last reads are those of the second picture, without which the engine would go on.
  const Path path = host.AddFile("a.mp4", Movie({Audio(Samples(2, 200)), Video(Samples(2, 200))}));
  ASSERT_EQ(host.Open(path), kOk);
  mp4DemuxClose(host.instance);
  // FailAt counts from the moment it is set, so numbers 1 to this total cover the reads of one
  // open. The small open buffer keeps them many and short.
  const size_t reads = host.read.calls;
  for (size_t read = 1; read <= reads; ++read) {
    SCOPED_TRACE(read);
    host.read.FailAt(read);
    EXPECT_REFUSED(host.Open(path), kError, "Unknown file type");
    mp4DemuxClose(host.instance);
  }
}

// The cut falls exactly on the offset of the second sample, which makes that offset the end of the
// file. The index lies in front and is intact, so it still lists a sample with no bytes behind it,
// and the parser has to end without an error.
TEST(Input, OpensAFileCutBeforeItsSecondSampleWithoutSeekingThere) {
  const std::vector<Bytes> samples = Samples(2, 200);
  const MovieFile file = Movie({Video(samples)}, {.moovFirst = true});
  FakeHost host;
  host.seeksOnlyToBytes = true;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Slice(file.bytes, 0, file.offsets[0][1]))), kOk);
  HostParser parser(host);
  ASSERT_EQ(parser.Add(0), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), {samples[0]}));
}

// The index follows the media data in this file. A parser that filled its buffer regardless would
// read on into the index, so the last refill has to be shortened to end with the last sample.
TEST(Input, ReadsNoFurtherThanTheMediaData) {
  const MovieFile file = Movie({Video(ManySamples())});
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", file)), kOk);
  EXPECT_EQ(HostParser(host).ReadAll(), Outcome::kEnd);
  EXPECT_EQ(host.readEnd, file.mediaDataStart + Join(ManySamples()).size());
}

// The media data of these is a megabyte, less than one read of the open's buffer; the boxes that
// index it and the samples that describe its stream take about a hundredth of that.
TEST(Input, OpenReadsTheBoxesThatItIndexesAndSeeksPastTheMediaData) {
  // That makes 1,200,000 bytes of media. The fragmented file carries the same samples as 40 runs
  // of 25, numbered from 1, while the sample table in its moov stays empty.
  const std::vector<Bytes> samples = Samples(1000, 1200);
  std::vector<Bytes> fragments;
  for (uint32_t i = 0; i < 40; ++i) {
    const std::vector<Bytes> run(samples.begin() + i * 25, samples.begin() + i * 25 + 25);
    fragments.push_back(Fragment({{.samples = run}}, i + 1));
  }
  const MovieFile files[] = {
      Movie({Video(samples)}),
      Movie({Video({})}, {.moovFirst = true,
                          .extraMoov = Box("mvex", Trex({.duration = 40})),
                          .after = Join(fragments)}),
  };
  for (const MovieFile& file : files) {
    // Plain files are left out, since bytesRead can count only what passes through the host's own
    // functions.
    for (const BackEnd backEnd : {BackEnd::kCallbacks, BackEnd::kIoStruct}) {
      SCOPED_TRACE(testing::Message() << backEnd << ", " << file.Size() << " bytes");
      FakeHost host(backEnd);
      ASSERT_EQ(host.Open(host.AddFile("a.mp4", file)), kOk);
      EXPECT_EQ(+host.Info(0).sampleCount, samples.size());
      // A twentieth is about 60,000 bytes here. That leaves room above the boxes that are needed,
      // but a single stretch of media read into the open's buffer would exceed it.
      EXPECT_LT(host.bytesRead, file.Size() / 20);
    }
  }
}

// A host may move a handle behind the parser's back. This request makes the parser position the
// file again before its next read, whether the last argument is null, as in the first half, or
// not, as in the second.
TEST(Input, SeeksBeforeTheNextReadIfAsked) {
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Video(ManySamples())}))), kOk);
  HostParser parser(host);
  ASSERT_EQ(parser.Add(0), kOk);
  ASSERT_EQ(parser.Step(), Outcome::kMore);
  const size_t seeks = host.seek.calls;

  // The handle no longer stands where the parser left it, so reading straight on would deliver the
  // wrong bytes. The exact count further down shows that the request costs one seek and not one
  // for each later read.
  host.DisturbHandles();
  EXPECT_EQ(mp4DemuxSetFirstSplitRead(host.instance, parser.number, nullptr), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), ManySamples()));
  EXPECT_EQ(host.seek.calls, seeks + 1);

  // The parser has reached the end and has to go back before there is anything to read. The fault
  // is set after that seek, so the call that fails is the one that the request brings about.
  ASSERT_EQ(parser.Seek({}), kOk);
  EXPECT_EQ(mp4DemuxSetFirstSplitRead(host.instance, parser.number, &host), kOk);
  host.seek.FailAt(1);
  EXPECT_REFUSED(parser.ReadAll(), Outcome::kFailed);
  EXPECT_EQ(parser.Push(), -1);
}

// Each part has two samples, and samples are counted from 0 across the list, so number 2 is the
// first of the second part. The new size must go to that part and raise the total by just the 100
// bytes added.
TEST(Input, TakesTheNewSizeOfThePartThatAParserIsIn) {
  const std::vector<Bytes> samples = Samples(2, 9);
  const Bytes part = Movie({Video(samples)}).bytes;
  for (const BackEnd backEnd : kBackEnds) {
    SCOPED_TRACE(backEnd);
    FakeHost host(backEnd);
    ASSERT_EQ(host.Open(host.AddList({part, part})), kOk);
    HostParser parser(host);
    ASSERT_EQ(parser.Add(0), kOk);
    ASSERT_EQ(parser.Seek({.sample = 2}), kOk);
    file_info_struct expected = host.FileInfo();
    expected.totalSize += 100;

    host.AddFile("part1.mp4", Cat(part, Zeros(100)));
    // For plain files the library asks the file system, so the 1 passed here has no effect. With
    // host I/O the size has to come from the caller: it is that of the part and not of the list,
    // and 0 is refused.
    if (backEnd == BackEnd::kPlainFiles) {
      EXPECT_EQ(mp4DemuxUpdateFilesize(host.instance, parser.number, 1), kOk);
    } else {
      EXPECT_REFUSED(mp4DemuxUpdateFilesize(host.instance, parser.number, 0), kError,
                     "Invalid 0 file size");
      EXPECT_EQ(mp4DemuxUpdateFilesize(host.instance, parser.number, part.size() + 100), kOk);
    }
    // Comparing the raw bytes of the structure shows that no field but the total has changed.
    EXPECT_EQ(Raw(host.FileInfo()), Raw(expected));
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_TRUE(Same(parser.BytesOf(0), samples));
  }
}

// The buffer was chosen for the samples that the file held when it was opened. Once the file has
// grown, a sample that is gathered can outgrow the buffer: it moves to a buffer of its own, where
// it must outlast a failure that comes after the move.
TEST(Input, GathersASampleThatHasOutgrownTheBuffer) {
  const std::vector<Bytes> samples = Samples({100, 6 * kOffer, 100});
  const MovieFile file = Movie({Video(samples)}, {.moovFirst = true});
  // The file as opened holds the first sample whole and the first sixth of the second.
  const Bytes cut = Slice(file.bytes, 0, file.offsets[0][1] + kOffer);
  const struct {
    const char* name;
    // A pointer to member picks which of the host's faults to set, as the host itself is made anew
    // for each case. Null stands for no fault.
    Fault FakeHost::*fault;  // of the first call after the move
    std::vector<std::string> messages;
  } cases[] = {
      {"no failure", nullptr, {}},
      {"no memory", &FakeHost::allocation, {"Unable to allocate 32768 bytes for a sample buffer"}},
      {"a read that fails", &FakeHost::read, {}},
  };
  for (const auto& [name, fault, messages] : cases) {
    SCOPED_TRACE(name);
    FakeHost host(BackEnd::kCallbacks);
    ASSERT_EQ(host.Open(host.AddFile("a.mp4", cut)), kOk);
    HostParser parser(host);
    ASSERT_EQ(parser.Add(0), kOk);
    // Without this the large sample would fit the buffer, and the move under test would not take
    // place.
    ASSERT_LT(parser.bufferSize, samples[1].size());
    // The host's file has to grow before the library hears of the new size, or a read could ask
    // for bytes that are not there yet.
    host.AddFile("a.mp4", file);
    ASSERT_EQ(mp4DemuxUpdateFilesize(host.instance, parser.number, file.bytes.size()), kOk);

    // The counts differ because one read still comes before the sample moves, so the second is the
    // first after it. No allocation comes between, so there it is the first that fails.
    if (fault != nullptr) {
      (host.*fault).FailAt(fault == &FakeHost::read ? 2 : 1);
      EXPECT_EQ(parser.ReadAll(), Outcome::kFailed);
      EXPECT_EQ(host.TakeMessages(), messages);
      // The failure lasts until a seek. The step must not hand out the part of the large sample
      // that was gathered.
      EXPECT_REFUSED(parser.Step(), Outcome::kFailed);
      EXPECT_TRUE(Same(parser.BytesOf(0), From(samples, 0, 1)));
      // The samples kept so far are dropped, so that after the seek to the start the whole file
      // can be compared afresh.
      parser[0].samples.clear();
      ASSERT_EQ(parser.Seek({}), kOk);
    }
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_TRUE(Same(parser.BytesOf(0), samples));
  }
}

// A recording that grows while it is read, through the host's own I/O: opened while it ended inside
// a large sample, it grows once a chosen number of steps have gone by, unless the parser has ended
// before. A sample is handed out whole or not yet, and all of them come if the file has grown, also
// with start codes, whose NAL unit outgrows the buffer that was chosen for the file as it was.
TEST(Input, HandsOutTheSamplesOfAGrowingFileWhole) {
  // Four bytes are taken off for the length that stands before the unit in its sample, which makes
  // the sample 104,403 bytes long.
  const Bytes large = Samples(1, 104'403 - 4)[0];
  const std::vector<Bytes> small = Samples(2, 300, 3);
  Track track = Video({AvcSample({AvcIdrSlice()}), AvcSample({large}), AvcSample({small[0]}),
                       AvcSample({small[1]})});
  // Only the first sample is a sync sample. That is why, in the converted samples below, the
  // parameter sets stand before the first picture and nowhere else.
  track.syncSamples = {{1}};
  const MovieFile file = Movie({track}, {.moovFirst = true});
  const Bytes cut = Slice(file.bytes, 0, file.offsets[0][1] + 33'912);
  const std::vector<Bytes> converted = {
      Cat(StartCoded({AvcSps(), AvcPps()}), StartCoded({AvcIdrSlice()})), StartCoded({large}),
      StartCoded({small[0]}), StartCoded({small[1]})};

  for (const ParserOptions& mode : kDeliveryModes) {
    for (const bool inband : {false, true}) {
      ParserOptions options = mode;
      options.inbandVideoHeaders = inband;
      const std::vector<Bytes>& whole = inband ? converted : track.samples;
      // This loop has no bound of its own. It tries growth after 0, 1, 2 and more steps until the
      // parser reaches the end of the cut file first; later growth would only repeat that case, so
      // it stops there.
      for (size_t growth = 0;; ++growth) {
        SCOPED_TRACE(testing::Message() << options << (inband ? ", start codes" : "")
                                        << ", grown after " << growth << " steps");
        FakeHost host(BackEnd::kCallbacks);
        ASSERT_EQ(host.Open(host.AddFile("a.mp4", cut)), kOk);
        HostParser parser(host, options);
        ASSERT_EQ(parser.Add(0), kOk);
        ASSERT_LT(parser.bufferSize, large.size());

        Outcome outcome = Outcome::kMore;
        bool grown = false;
        for (size_t step = 0; outcome == Outcome::kMore; ++step) {
          // The test comes before the step, so a growth of 0 means that the file grows after the
          // parser is made and before it has done anything.
          if (step == growth) {
            host.AddFile("a.mp4", file);
            ASSERT_EQ(mp4DemuxUpdateFilesize(host.instance, parser.number, file.Size()), kOk);
            grown = true;
          }
          outcome = parser.Step();
        }
        EXPECT_EQ(outcome, Outcome::kEnd);
        EXPECT_THAT(host.TakeMessages(), IsEmpty());
        // Even while a unit outgrows the buffer, no single read asks for more than the size
        // reported when the parser was made.
        EXPECT_LE(host.largestRead, parser.bufferSize);
        // The parser ended on the file as it was, so it may hand out the first sample but nothing
        // of the large one, which was cut.
        if (!grown) {
          EXPECT_TRUE(Same(parser.BytesOf(0), From(whole, 0, 1)));
          break;
        }
        EXPECT_TRUE(Same(parser.BytesOf(0), whole));

        host.AddFile("a.mp4", file);
        parser[0].samples.clear();
        ASSERT_EQ(parser.Seek({}), kOk);
        EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
        EXPECT_TRUE(Same(parser.BytesOf(0), whole));
      }
    }
  }
}

// Where the host refuses the room for such a NAL unit, the push says why, and a seek tries again.
TEST(Input, SaysWhenTheBufferCannotGrowForANalUnit) {
  const Bytes large = Samples(1, 60'000)[0];
  const MovieFile file =
      Movie({Video({AvcSample({AvcIdrSlice()}), AvcSample({large})})}, {.moovFirst = true});
  FakeHost host(BackEnd::kCallbacks);
  // The open sees 1000 bytes of the second sample, so the buffer is chosen without regard to the
  // 60,000 that follow once the file has grown.
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Slice(file.bytes, 0, file.offsets[0][1] + 1000))), kOk);
  HostParser parser(host, {.directCopy = true, .inbandVideoHeaders = true});  // nothing gathered
  ASSERT_EQ(parser.Add(0), kOk);
  host.AddFile("a.mp4", file);
  ASSERT_EQ(mp4DemuxUpdateFilesize(host.instance, parser.number, file.Size()), kOk);

  // It asks for twice the room, lest a unit that grows on have to be moved again and again.
  const std::string message =
      "Unable to allocate " + std::to_string(2 * parser.bufferSize) + " bytes for file buffer";
  // The fault is set after the parser, its stream and the new size are in place, so it meets the
  // request for the larger buffer.
  host.allocation.FailAt(1);
  EXPECT_REFUSED(parser.ReadAll(), Outcome::kFailed, message);
  parser[0].samples.clear();
  ASSERT_EQ(parser.Seek({}), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  const Bytes configuration = StartCoded({AvcSps(), AvcPps()});  // both are sync samples
  EXPECT_TRUE(Same(parser.BytesOf(0), {Cat(configuration, StartCoded({AvcIdrSlice()})),
                                       Cat(configuration, StartCoded({large}))}));
}

// A size of 2 GiB or more is no negative number.
TEST(Input, SaysHowLargeTheBufferWasThatItCouldNotGet) {
  FakeHost host(BackEnd::kCallbacks);  // which gets a buffer of just the chosen size
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Video(Samples(2, 100))}))), kOk);
  host.allocation.FailAt(3);  // after the parser and the record of its buffer
  // 0xC0000000 is 3221225472, and 16384 more makes the 3221241856 in the message. Printed as a
  // signed 32-bit number that sum would read -1073725440.
  HostParser parser(host, {.bufferSize = 0xC000'0000});
  // The size chosen, and a chunk that an offer may need beyond it.
  EXPECT_REFUSED(parser.number, 0, "Unable to allocate 3221241856 bytes for file buffer",
                 "Unable to create a bitstream buffer");
}

// The list names one file twice, so that a single file with a hole of 4294979641 bytes makes both
// parts. Sizes, seeks and positions then all have to be kept in 64 bits.
TEST(Input, ReachesSamplesBeyond4GiB) {
  const std::vector<Bytes> samples = Samples({100, 20000, 100});
  const MovieFile file = Movie({Video(samples)}, {.hole = (uint64_t{1} << 32) + 12345});
  for (const BackEnd backEnd : kBackEnds) {
    SCOPED_TRACE(backEnd);
    FakeHost host(backEnd);
    host.settings.openBufferSize = 4096;
    host.AddFile("a.mp4", file);
    ASSERT_EQ(host.Open(host.WriteToDisk("a.mzl", Text("XMP4\na.mp4;\na.mp4;\n"))), kOk);
    EXPECT_EQ(+host.FileInfo().totalSize, 2 * file.Size());

    // Only a seek spares the parser the hole.
    HostParser parser(host, {.pull = true});
    ASSERT_EQ(parser.Add(0), kOk);
    ASSERT_EQ(parser.Step(), Outcome::kMore);
    // With three samples to a part, number 4 is the second sample of the second part. The step
    // before has fetched the first sample of the first part, so together with numbers 4 and 5 the
    // parser has handed out one complete set.
    ASSERT_EQ(parser.Seek({.sample = 4}), kOk);
    // The wake has to reopen the second part and return to a place beyond 4 GiB in it.
    ASSERT_EQ(parser.Sleep(), kOk);
    ASSERT_EQ(parser.Wake(), kOk);
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    ASSERT_TRUE(Same(parser.BytesOf(0), samples));
    EXPECT_EQ(parser[0].samples[0].position, file.offsets[0][0]);
    // Positions run on across the list, so a sample of the second part lies the size of the first
    // part further on.
    EXPECT_EQ(parser[0].samples[2].position, file.Size() + file.offsets[0][2]);
  }
}

// The fixture supplies the host and the options, and each test below runs once for each delivery
// mode.
class Reads : public ModeTest {};

TEST_P(Reads, AReadErrorFailsTheParserUntilItIsSought) {
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Video(ManySamples())}))), kOk);
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  host.read.FailAt(3);
  EXPECT_REFUSED(parser.ReadAll(), Outcome::kFailed);
  EXPECT_REFUSED(parser.Step(), Outcome::kFailed);
  // Going on from this number after the failure has to give the full list, with no sample lost or
  // repeated.
  const size_t delivered = parser[0].samples.size();

  // A seek that cannot read or cannot position the file is no cure.
  for (Fault* fault : {&host.read, &host.seek}) {
    fault->FailAt(1);
    EXPECT_REFUSED(parser.Seek({}), kError);
    EXPECT_EQ(parser.Step(), Outcome::kFailed);
  }
  ASSERT_EQ(parser.Seek({.sample = static_cast<int64_t>(delivered)}), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), ManySamples()));
}

// The cut lies 7 bytes into sample 9, counted from 0, so samples 0 to 8 are whole and nine are
// expected. The end is final: another step gives it again.
TEST_P(Reads, AFileThatIsCutShortEndsAfterItsLastWholeSample) {
  const MovieFile file = Movie({Video(ManySamples())}, {.moovFirst = true});
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Slice(file.bytes, 0, file.offsets[0][9] + 7))), kOk);
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  EXPECT_REFUSED(parser.ReadAll(), Outcome::kEnd);
  EXPECT_EQ(parser.Step(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), From(ManySamples(), 0, 9)));
}

TEST_P(Reads, ASleepingParserHoldsNothingAndRefusesWork) {
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Video(ManySamples())}))), kOk);
  // A buffer of 1 MiB outweighs the parser's other memory, so the drop in live bytes shows whether
  // the sleep has given it back.
  options.bufferSize = 1 << 20;
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  EXPECT_EQ(parser.Wake(), kOk);
  ASSERT_EQ(parser.Step(), Outcome::kMore);

  const size_t awake = host.LiveBytes();
  EXPECT_EQ(parser.Sleep(), kOk);
  // A second sleep, like a second wake below, succeeds and changes nothing. In particular it must
  // not open a second handle.
  EXPECT_EQ(parser.Sleep(), kOk);
  EXPECT_LT(host.LiveBytes(), awake - options.bufferSize);
  EXPECT_EQ(host.OpenHandles(), 0u);
  EXPECT_REFUSED(parser.Push(), -1, "Sleep mode is active");
  EXPECT_REFUSED(parser.Seek({}), kError, "Sleep mode is active");
  EXPECT_REFUSED(parser.Step(), Outcome::kFailed, "Sleep mode is active");

  EXPECT_EQ(parser.Wake(), kOk);
  EXPECT_EQ(parser.Wake(), kOk);
  EXPECT_EQ(host.OpenHandles(), 1u);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), ManySamples()));
}

// A pushed sample can lie in the input buffer while it arrives, but a sleep takes only its bytes.
TEST_P(Reads, ASleepInTheMiddleOfASampleKeepsOnlyThatSample) {
  if (options.pull) GTEST_SKIP() << "a fetch takes a whole sample";
  const std::vector<Bytes> samples = Samples(3, 100'000);
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Video(samples)}))), kOk);
  options.bufferSize = 1 << 20;
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed first" : "attached");
    HostParser parser(host, options);
    ASSERT_EQ(parser.Add(0), kOk);
    ASSERT_EQ(parser.Step(), Outcome::kMore);
    // The first push must have left the sample of 100,000 bytes unfinished, or the sleep would not
    // fall in the middle of it.
    ASSERT_TRUE(parser[0].samples.empty());
    ASSERT_EQ(removed ? parser.Remove(0) : kOk, kOk);

    const size_t awake = host.LiveBytes();
    ASSERT_EQ(parser.Sleep(), kOk);
    EXPECT_LT(host.LiveBytes(), awake - options.bufferSize);
    ASSERT_EQ(parser.Wake(), kOk);
    ASSERT_EQ(removed ? parser.Add(0) : kOk, kOk);
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    // A stream that was removed loses the sample it had begun, so after being added again it
    // starts with the second. One that stayed attached finishes the first.
    EXPECT_TRUE(Same(parser.BytesOf(0), From(samples, removed ? 1 : 0)));
  }
}

TEST_P(Reads, AFailedWakeLeavesTheParserAsleepWithItsFileClosed) {
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Video(ManySamples())}))), kOk);
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  for (int step = 0; step < 5; ++step) ASSERT_EQ(parser.Step(), Outcome::kMore);
  ASSERT_EQ(parser.Sleep(), kOk);
  // Counted while asleep, this is what the failed wakes have to come back to. A block left over
  // from any of them would show.
  const size_t blocks = host.LiveBlocks();

  host.allocation.FailAt(1);
  // 21384 is the 5000 bytes of a sample and 16384 more.
  EXPECT_REFUSED(parser.Wake(), kError, "Unable to allocate 21384 bytes for file buffer");
  // A wake opens the file, positions it and fills the buffer. Failing these one at a time shows
  // that what was done before is undone; the check at the top of the loop looks at the round
  // before.
  for (Fault* fault : {&host.open, &host.seek, &host.read}) {
    EXPECT_EQ(host.OpenHandles(), 0u);
    fault->FailAt(1);
    EXPECT_REFUSED(parser.Wake(), kError);
    EXPECT_REFUSED(parser.Push(), -1, "Sleep mode is active");
  }
  EXPECT_EQ(host.OpenHandles(), 0u);
  EXPECT_EQ(host.LiveBlocks(), blocks);

  ASSERT_EQ(parser.Wake(), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), ManySamples()));
}

// Near the end of the media data, a refill only moves the bytes that are left.
TEST_P(Reads, AWakeGoesOnWithTheSameBytesAfterARefillThatReadNothing) {
  const std::vector<Bytes> samples = Samples(6, 100);
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({Video(samples)}))), kOk);
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  for (int step = 0; step < 3; ++step) ASSERT_EQ(parser.Step(), Outcome::kMore);
  ASSERT_EQ(parser.Sleep(), kOk);
  ASSERT_EQ(parser.Wake(), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), samples));

  // At the end there is nothing left to read back, and the parser must still know that it has
  // ended.
  EXPECT_EQ(parser.Sleep(), kOk);
  EXPECT_EQ(parser.Wake(), kOk);
  EXPECT_EQ(parser.Step(), Outcome::kEnd);
  EXPECT_THAT(host.messages, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, Reads, testing::ValuesIn(kDeliveryModes), ModeName);

}  // namespace
}  // namespace test
