// Files of which one track is damaged. That track, or what it lost, is all that they cost.
#include <algorithm>
#include <span>
#include <sstream>
#include <string>

#include "tests/demux/engine.h"

namespace test {
namespace {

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

uint32_t SizeOfBox(std::span<const uint8_t> box) {
  return uint32_t{box[0]} << 24 | uint32_t{box[1]} << 16 | uint32_t{box[2]} << 8 | box[3];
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

// The last run of the file counts one sample more than it has room for.
TEST(DamagedTrack, LosesOnlyTheFragmentRunThatReachesPastItsBox) {
  constexpr uint32_t kVideo = 1;
  constexpr uint32_t kSound = 2;
  const Bytes mvex = Box("mvex", Trex({.duration = 40}), Trex({.trackId = kSound, .duration = 40}));
  const Bytes head = Movie({Track{}, Track{.handler = "soun"}}, {.extraMoov = mvex}).bytes;
  const Bytes first = Fragment({{{kVideo}, {}, Samples(3, 10)}, {{kSound}, {}, Samples(2, 9, 1)}});
  const Bytes last =
      Fragment({{{kVideo}, {}, Samples(3, 10, 2)}, {{kSound}, {}, Samples(2, 9, 3)}}, 2);
  Bytes damaged = last;
  const Bytes name = Text("trun");
  const auto moofEnd = damaged.begin() + SizeOfBox(last);
  ++std::ranges::find_end(damaged.begin(), moofEnd, name.begin(), name.end()).begin()[11];

  const auto intact = Read(MovieFile{Cat(head, first, last)});
  const auto read = Read(MovieFile{Cat(head, first, damaged)});
  ASSERT_TRUE(read.contains(kVideo) && read.contains(kSound));
  EXPECT_EQ(read.at(kVideo), intact.at(kVideo));
  const std::vector<Piece>& sound = intact.at(kSound).pieces;
  ASSERT_EQ(sound.size(), 4u);
  EXPECT_EQ(read.at(kSound).pieces, std::vector(sound.begin(), sound.begin() + 2));
}

}  // namespace
}  // namespace test
