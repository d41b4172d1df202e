// The costliest files of 64 KiB that we could think of. Each is opened, read and sought within a
// second and 64 MiB.

#include <gmock/gmock.h>

#include <ctime>

#include "tests/support/bits.h"
#include "tests/support/failing_new.h"
#include "tests/support/fake_host.h"

namespace test {
namespace {

constexpr size_t kFileSize = 64 << 10;
constexpr uint32_t kMost = UINT32_MAX;
constexpr uint32_t kManySamples = 65000;  // a file may list as many as it has bytes

// Sanitizers slow the library down, and Windows' clock also counts the time spent waiting.
#if defined(NDEBUG) && !defined(_WIN32)
constexpr double kSeconds = 1;
#else
// Builds without NDEBUG get this longer limit too.
constexpr double kSeconds = 30;
#endif

// Rounds down to whole copies: 64000 bytes of an 8-byte box are 8000 of them. `bytes` must not be
// empty, as its size is the divisor.
Bytes Repeated(const Bytes& bytes, size_t totalSize) {
  return Join(std::vector(totalSize / bytes.size(), bytes));
}

// The media data comes first, so that its place is known.
constexpr uint32_t kMediaStart = 8;
// Pads the media data with zeros until the file has kFileSize bytes. The other parts must leave
// room for that, because the subtraction is unsigned and would wrap round to a huge size. Samples
// may lie in the padding, so a caller need not pass any media.
Bytes File(const Bytes& media, const Bytes& moov, const Bytes& after = {}) {
  const Bytes rest = Cat(Box("moov", Mvhd(), moov), after);
  return Cat(Box("mdat", media, Zeros(kFileSize - kMediaStart - media.size() - rest.size())), rest);
}

// A track with nothing that it could do without. Its samples have one size, in one chunk.
Bytes Trak(uint32_t id, std::string_view handler, const Bytes& entry, uint32_t size, uint32_t count,
           const Bytes& moreTables = {}) {
  // `moreTables` comes last, so a table given there is a second box of its type if one of these
  // has it already.
  const Bytes tables = Box("stbl", Stsd({entry}), Stts({{count, 1}}), Stsc({{1, count}}),
                           ConstantStsz(size, count), Stco({kMediaStart}), moreTables);
  const Bytes header = handler == "vide" ? Box("vmhd", Zeros(12)) : Box("smhd", Zeros(8));
  return Box("trak", Tkhd({.trackId = id}),
             Box("mdia", Mdhd(), Hdlr(handler), Box("minf", header, tables)));
}

Bytes Avc(const AvcCFields& config = {}) { return VisualEntry({.children = AvcC(config)}); }

// As many tracks as fit into `room`, numbered from 1.
Bytes Traks(size_t room, std::string_view handler, const Bytes& entry, uint32_t size,
            uint32_t count) {
  // The size is taken anew for each track and must stay below `room`. With 65000, that leaves 536
  // bytes for Mvhd() and the headers of mdat and moov.
  Bytes traks;
  for (uint32_t id = 1; traks.size() + Trak(id, handler, entry, size, count).size() < room; ++id) {
    traks = Cat(traks, Trak(id, handler, entry, size, count));
  }
  return traks;
}

// Every track has the same two samples probed, which are all start codes and broken headers.
Bytes ProbedByAllTracks(const char* format, const Bytes& start, const Bytes& unit,
                        const Bytes& children = {}) {
  constexpr uint32_t kSize = 30000;
  // Two chunks of one sample each start at the same place, so both samples are the same 30000
  // bytes.
  const Bytes tables = Cat(Stsc({{1, 1}}), Stco({kMediaStart, kMediaStart}));
  const Bytes entry = VisualEntry({.format = format, .children = children});
  Bytes traks;
  // The loop ends with the track that reaches 34000 bytes. With 30000 bytes of media, that leaves
  // about 1500 for the last track's excess and the other headers.
  for (uint32_t id = 1; traks.size() < 34000; ++id) {
    traks = Cat(traks, Trak(id, "vide", entry, kSize, 2, tables));
  }
  return File(Cat(start, Repeated(unit, kSize - start.size())), traks);
}

Bytes FieldParameterSets() {
  Bits sps;
  // The first raw bit below is frame_mbs_only_flag. As it is 0, the header of every slice that
  // uses this set has a field flag to be read as well.
  sps.U(8, 77).U(8, 0).U(8, 30).UE(0).UE(0).UE(0).UE(0).UE(1).Flag(false).UE(3).UE(1);
  return Cat(sps.Raw("0 0 1 0 0").AnnexB(0x67),
             Bits().Raw("1 1 0 0 1 1 1 0 00 1 1 1 0 0 0").AnnexB(0x68));
}

// One run of samples that take all their fields from the defaults.
Bytes DefaultRun(const Bytes& entry, uint32_t size, uint32_t count) {
  // The track itself lists no samples. The run adds only their number and trex their size, so a
  // few bytes can stand for 65000 samples.
  const Bytes moov = Cat(Trak(1, "vide", entry, 1, 0), Box("mvex", Trex({.size = size})));
  const Bytes traf =
      Box("traf", Tfhd({.baseDataOffset = kMediaStart}), Trun({.sampleCount = count}));
  return File({}, moov, Cat(Box("moof", traf), Box("mdat")));
}

// Its configuration is nearly as large as the file, and precedes every sync sample.
Bytes LargeConfig() { return Avc({.pps = {Cat(AvcPps(), Fill(60000, 0xFF))}}); }

Bytes OneTrackAnd(const Bytes& inMoov, const Bytes& after = {}) {
  return File({}, Cat(Trak(1, "vide", Avc(), 1, 1), inMoov), after);
}

Bytes OneTrackWith(const Bytes& tables) { return File({}, Trak(1, "vide", Avc(), 1, 1, tables)); }

// Claims 4,294,967,295 entries but has only 16 bytes behind the count. A reader that reserves
// memory by the count alone would break the limit.
Bytes Claim(const char* table) { return FullBox(table, 0, 0, U32(kMost), Zeros(16)); }

// `build` is a plain function pointer, so the table can be constexpr and a file is built only when
// its test runs.
struct CostlyFile {
  const char* name;
  Bytes (*build)();
  bool opens = true;  // false: it may be refused
};
// The test names are made from this output, so names must be unique and have only letters, digits
// and underscores.
void PrintTo(const CostlyFile& file, std::ostream* out) { *out << file.name; }

// clang-format off
constexpr CostlyFile kFiles[] = {
    {"MostSamples", [] { return File({}, Trak(1, "soun", SoundEntry(), 1, kManySamples)); }},
    {"MostEmptySamples", [] { return DefaultRun(Avc(), 0, kManySamples); }},
    {"MostSamplesOutOfOrder", [] {
       // 6500 runs of 10 samples make kManySamples. Decoding times rise by 10 from run to run
       // while offsets fall by 20, from 130000 down to 20, so each run is presented before the one
       // that precedes it in the file.
       std::vector<SampleRun> offsets;
       for (int64_t i = 0; i < 6500; ++i) offsets.push_back({10, (6500 - i) * 20});
       return File({}, Trak(1, "vide", Avc(), 1, kManySamples, Ctts(offsets)));
     }},
    {"MostSyncSamples", [] {
       // This is not a list of 15000 different samples but the last sample, 65000, listed 15000
       // times.
       return File({}, Trak(1, "vide", Avc(), 1, kManySamples, Stss(std::vector(15000, kManySamples))));
     }},
    {"MostChunksAtOnePlace", [] {
       // 16000 chunks of 4 samples make the 64000 samples below. Each has 16000 bytes, so a table
       // of 64000 bytes makes the host read about a gigabyte.
       const Bytes tables = Cat(Stsc({{1, 4}}), Stco(std::vector<uint64_t>(16000, kMediaStart)));
       return File({}, Trak(1, "vide", Avc(), 16000, 64000, tables));
     }},
    {"MostTracks", [] { return File({}, Traks(65000, "soun", SoundEntry(), 1, 330)); }},
    {"MostEmptyTracks", [] { return OneTrackAnd(Repeated(Box("trak"), 64000)); }, false},
    {"MostSampleEntries", [] {
       return OneTrackWith(Stsd(std::vector(740, VisualEntry())));
     }},
    {"MostFragments", [] { return OneTrackAnd({}, Repeated(Box("moof", Box("traf", Tfhd())), 64000)); }},
    {"MostNalUnits", [] { return File({}, Trak(1, "vide", Avc({.lengthSize = 1}), 64000, 1)); }},
    {"HeaderBeforeEverySample", [] { return File({}, Trak(1, "vide", LargeConfig(), 1, kManySamples)); }},
    {"HeaderBeforeEveryEmptySample", [] { return DefaultRun(LargeConfig(), 0, kManySamples); }},
    {"ConfigSharedByAllTracks", [] {
       // Only the first track has a configuration. The others are copies of one track, with the
       // same ID of 1 and an entry without avcC.
       const Bytes first = Trak(1, "vide", Avc({.pps = {Fill(30000, 0xFF)}}), 1, 1);
       return File({}, Cat(first, Repeated(Trak(1, "vide", VisualEntry(), 1, 1), 34000)));
     }},
    {"ProbedSequenceSets", [] { return ProbedByAllTracks("h264", {}, Hex("000001 67")); }},
    {"ProbedPictureSets", [] {
       // U32(1) gives the bytes 00 00 00 01, the start code of the sequence set. The picture sets
       // that follow have nothing after their header byte.
       return ProbedByAllTracks("h264", Cat(U32(1), AvcSps()), Hex("000001 68"));
     }},
    {"ProbedSlices", [] { return ProbedByAllTracks("h264", FieldParameterSets(), Hex("000001 21")); }},
    {"ProbedLayers", [] {
       return ProbedByAllTracks("mp4v", {}, Hex("000001 b2"), Esds({.objectType = 0x20, .config = {}}));
     }},
    {"ProbedExtensions", [] { return ProbedByAllTracks("hdv2", Hex("000001 b3"), Hex("000001 b5 80")); }},
    {"ClaimedSamples", [] { return File({}, Trak(1, "vide", Avc(), 1, kMost)); }, false},
    {"ClaimedSampleSize", [] { return File({}, Trak(1, "vide", Avc(), kMost, 1)); }, false},
    {"ClaimedFrames", [] {
       return File({}, Trak(1, "soun", SoundEntry({.format = "twos"}), 1, kMost));
     }, false},
    {"ClaimedRun", [] { return DefaultRun(Avc(), 0, kMost); }, false},
    {"ClaimedRunsOfNoTrack", [] {
       // Two of these runs already add up to 2^32, one more than 32 bits can hold. Their track 9
       // does not exist, as the only one is 1.
       const Bytes runs = Repeated(Trun({.sampleCount = 1U << 31}), 64000);
       return OneTrackAnd({}, Cat(Box("moof", Box("traf", Tfhd({.trackId = 9}), runs)), Box("mdat")));
     }, false},
    {"ClaimedDownloadRate", [] {
       // A pdin box pairs a download rate with an initial delay. Both have their largest value
       // here, so a product of the two needs 64 bits.
       const Bytes rate = FullBox("pdin", 0, 0, Words({kMost, kMost}));
       return File({}, Trak(1, "vide", Avc(), 1, 1, Stsz({0})), rate);
     }},
    {"ClaimedTimes", [] { return OneTrackWith(Claim("stts")); }, false},
    {"ClaimedOffsets", [] { return OneTrackWith(Claim("ctts")); }, false},
    {"ClaimedChunks", [] { return OneTrackWith(Claim("co64")); }, false},
    {"ClaimedChunkRuns", [] { return OneTrackWith(Claim("stsc")); }, false},
    {"ClaimedSyncSamples", [] { return OneTrackWith(Claim("stss")); }, false},
    {"ClaimedEntries", [] { return OneTrackWith(Claim("stsd")); }, false},
};
// clang-format on

// Counts samples and keeps none: with their headers they can add up to gigabytes.
struct Counter : bufstream {
  // Clears the callbacks of the base first, so that those not set here are null. The lambdas
  // capture nothing, as they must become plain function pointers, and reach the counter through
  // `self`.
  Counter() : bufstream{} {
    queryDirectCopy = [](bufstream* /*self*/) { return 0U; };
    putInfo = [](bufstream* self, uint32_t, uint32_t infoId, void*, uint32_t) {
      if (infoId == SAMPLE_INFO_ID) ++static_cast<Counter*>(self)->samples;
      return 0U;
    };
  }
  size_t samples = 0;
};

class Cost : public testing::TestWithParam<CostlyFile> {
 protected:
  void ReadAndSeek() {
    // One counter serves all streams. It is declared before the parser, so it is still there when
    // the parser is destroyed.
    Counter counter;
    HostParser parser(host, {.inbandVideoHeaders = true, .adtsHeaders = true, .convertPcm = true});
    const int32_t streams = host.FileInfo().streamCount;
    for (int32_t stream = 0; stream < streams; ++stream) {
      const mp4dmux_stream_settings settings = {stream, &counter};
      ASSERT_EQ(mp4DemuxAddStream(host.instance, parser.number, &settings), MP4DMUX_OK);
    }
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    // Holds for all streams together, and is checked before the seeks below can deliver more.
    EXPECT_LE(counter.samples, kFileSize);
    for (int32_t stream = 0; stream < streams; ++stream) {
      // What the seeks return is not checked. They are made for the time and memory they take,
      // which the test adds to its sums.
      parser.Seek({.stream = stream});
      parser.Seek({.stream = stream, .seconds = 0.01, .syncAfter = true});
    }
  }

  FakeHost host;
};

TEST_P(Cost, IsWithinThePromise) {
  const Bytes file = GetParam().build();
  ASSERT_EQ(file.size(), kFileSize);
  const Path path = host.AddFile("costly.mp4", file);

  // Comes after the file has been built and added, so that this work counts neither as memory nor
  // as time of the library.
  const FailingNew operatorNew;
  const std::clock_t start = std::clock();
  const bool opened = host.Open(path) == MP4DMUX_OK;
  // A file that may be refused may also open. It is then read and sought under the same limits as
  // the others.
  EXPECT_TRUE(opened || !GetParam().opens);
  if (opened) ReadAndSeek();
  EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, kSeconds);
  // All that was ever asked for, which is more than was held at any time.
  EXPECT_LT(host.bytesAllocated + operatorNew.bytesAsked, size_t{64} << 20);
}

INSTANTIATE_TEST_SUITE_P(Files, Cost, testing::ValuesIn(kFiles), testing::PrintToStringParamName());

}  // namespace
}  // namespace test
