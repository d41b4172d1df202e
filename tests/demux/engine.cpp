/*
 * Runs the demuxer for the tests and checks its dealings with the host on the way. Engine opens a
 * movie through a reader that can fail on request and counts the memory the demuxer asks for and
 * returns. Parser attaches a Sink to each stream and pushes ranges of the same movie, and the
 * sinks record the pieces, which Samples and the methods built on it join into whole samples. A
 * Parser has to be destroyed before its Engine, whose destructor deletes the demuxer and then
 * expects no memory to be left.
 */
#include "tests/demux/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace test {
namespace {

// The part of the file from `position` on, without the cost of MovieFile::Read for every byte.
Bytes ReadFrom(const MovieFile& file, uint64_t position, size_t size) {
  // Without a hole, positions in the file are indexes into `bytes`.
  return file.hole == 0 ? Slice(file.bytes, position, size) : file.Read(position, size);
}

// Keeps a reference to the movie, which therefore has to outlive it.
class MovieReader final : public IMP4DataReader {
 public:
  MovieReader(const MovieFile& movie, size_t failing) : file(movie), failingRead(failing) {}

  uint64_t GetSize() override { return file.Size(); }
  // Nothing to do, since Read is told its position.
  Status Seek(uint64_t /*position*/) override { return MP4_STATUS_OK; }

  Status Read(uint8_t* buffer, int32_t size, uint64_t position, uint32_t* bytesRead) override {
    // Counts before comparing, so that the first read is number 1 and a failingRead of 0 matches
    // none.
    if (++reads == failingRead || size < 1 || position >= file.Size()) return MP4_STATUS_FAILED;
    const Bytes bytes = ReadFrom(file, position, static_cast<size_t>(size));
    // A read across the end succeeds with a smaller count, and the rest of the buffer is zeros: of
    // 10 bytes asked for 4 before the end, 4 are copied and reported.
    std::fill_n(buffer, size, 0);
    std::ranges::copy(bytes, buffer);
    *bytesRead = static_cast<uint32_t>(bytes.size());
    return MP4_STATUS_OK;
  }

  size_t reads = 0;

 private:
  const MovieFile& file;
  size_t failingRead;
};

}  // namespace

// An empty unit still yields its start code.
Bytes WithStartCodes(const std::vector<Bytes>& units) {
  std::vector<Bytes> pieces;
  for (const Bytes& unit : units) pieces.push_back(Cat(U32(1), unit));
  return Join(pieces);
}

std::ostream& operator<<(std::ostream& out, const Piece& piece) {
  // The bytes are widened to int so that they print as numbers, not characters.
  return out << "flags " << piece.flags << ", " << piece.startTime << " to " << piece.endTime
             << ", "
             << testing::PrintToString(std::vector<int>(piece.data.begin(), piece.data.end()));
}

std::ostream& operator<<(std::ostream& out, const Pushed& pushed) {
  return out << "status " << pushed.status << ", " << pushed.consumed << " consumed";
}

// Copies the bytes, since the block that Parser::Push offers is gone when it returns. A piece is
// recorded even if `answer` then refuses it.
Status Sink::Deliver(const uint8_t* data, uint32_t size, int64_t startTime, int64_t endTime,
                     double rate, uint32_t flags) {
  EXPECT_EQ(rate, 1.0);
  pieces.push_back({Bytes(data, data + size), flags, startTime, endTime});
  return answer;
}

std::vector<DeliveredSample> Sink::Samples() const {
  std::vector<DeliveredSample> samples;
  bool inSample = false;
  for (const Piece& piece : pieces) {
    // Wrong in two cases: a start while a sample is open, and any other piece while none is. What
    // was joined so far is then returned.
    if (((piece.flags & kStart) != 0) == inSample) {
      ADD_FAILURE() << "Out of turn after " << samples.size() << " starts: " << piece;
      return samples;
    }
    // The times are those of the first piece, as later ones may have none.
    if (!inSample) samples.push_back({.startTime = piece.startTime, .endTime = piece.endTime});
    Bytes& bytes = piece.flags & kHeader ? samples.back().header : samples.back().data;
    bytes.insert(bytes.end(), piece.data.begin(), piece.data.end());
    // The last piece decides, because an ADTS header comes without kSync ahead of data that has
    // it.
    samples.back().sync = (piece.flags & kSync) != 0;
    inSample = (piece.flags & kEnd) == 0;
  }
  EXPECT_FALSE(inSample) << "The last sample has no end";
  return samples;
}

std::vector<Bytes> Sink::Data() const {
  std::vector<Bytes> data;
  for (DeliveredSample& sample : Samples()) data.push_back(std::move(sample.data));
  return data;
}

std::vector<int64_t> Sink::Milliseconds() const {
  std::vector<int64_t> times;
  for (const DeliveredSample& sample : Samples()) {
    // From units of 100 ns: 1,250,000 gives 125, and -213,333 gives -21.
    times.push_back(std::llround(static_cast<double>(sample.startTime) / 10'000));
  }
  return times;
}

std::string Sink::SyncPattern() const {
  std::string pattern;
  for (const DeliveredSample& sample : Samples()) pattern += sample.sync ? 'S' : '.';
  return pattern;
}

Engine::Engine(MovieFile movie, EngineSetup engineSetup)
    : file(std::move(movie)), setup(std::move(engineSetup)) {
  // The callbacks are plain function pointers and capture nothing, so they reach the engine
  // through `context`. That is its address, which is why an Engine cannot be copied.
  const auto allocate = [](void* context, size_t size) -> void* {
    constexpr size_t kMoreThanAnyTestNeeds = 64 << 20;
    Engine& engine = *static_cast<Engine*>(context);
    // Recorded before any refusal, so that the size of the list is the number of this request,
    // counted from 1, and refused requests count too.
    engine.hostRequests.push_back(size);
    if (size > kMoreThanAnyTestNeeds) return nullptr;
    if (engine.setup.refuses && engine.setup.refuses(engine.hostRequests.size(), size)) {
      return nullptr;
    }
    ++engine.hostBlocks;
    return std::malloc(size);
  };
  const auto release = [](void* context, void* block) {
    --static_cast<Engine*>(context)->hostBlocks;
    std::free(block);
  };
  const MP4DemuxCallbacks callbacks{.context = this, .malloc_ex = allocate, .free_ex = release};
  EXPECT_EQ(demuxer->Init(&setup.flags, &callbacks), MP4_STATUS_OK);

  // Lives no longer than this constructor, so the demuxer may read through it during Open only.
  // Later bytes come from pushes.
  MovieReader reader(file, setup.failingRead);
  // Kept without a check, so that tests can open files that must fail.
  status = demuxer->Open(&reader, &setup.options);
  reads = reader.reads;
}

Engine::~Engine() {
  // Has to come before the check, as this is what returns the remaining blocks. Their release
  // still finds the engine's members alive.
  DeleteDemuxer(&demuxer);
  EXPECT_EQ(hostBlocks, 0u);
}

MP4FileInfo Engine::Info() const {
  MP4FileInfo info;
  EXPECT_EQ(demuxer->GetFileInfo(&info), MP4_STATUS_OK);
  return info;
}

std::vector<MP4StreamDescription> Engine::Streams() const {
  uint32_t count = 0;
  EXPECT_EQ(demuxer->GetStreamCount(&count), MP4_STATUS_OK);
  std::vector<MP4StreamDescription> streams(count);
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(demuxer->GetStreamInfo(i, &streams[i]), MP4_STATUS_OK);
  }
  return streams;
}

Parser::Parser(Engine& owner, const MP4ParserOptions& options)
    : engine(owner), number(engine->NewParser(&options)) {
  EXPECT_EQ(engine.status, MP4_STATUS_OK);
  for (const MP4StreamDescription& stream : engine.Streams()) {
    // The demuxer keeps a pointer to the sink. A std::map leaves its elements in place when others
    // are added, which a vector would not.
    EXPECT_EQ(engine->AttachDeliverer(number, stream.trackId, &sinks[stream.trackId]),
              MP4_STATUS_OK);
  }
}

Parser::~Parser() { EXPECT_EQ(engine->FreeParser(number), MP4_STATUS_OK); }

Pushed Parser::Push(uint64_t position, size_t size) {
  // A block of exactly the pushed size, so that the sanitizer sees any access beyond it.
  const Bytes bytes = ReadFrom(engine.file, position, size);
  const auto block = std::make_unique_for_overwrite<uint8_t[]>(bytes.size());
  std::ranges::copy(bytes, block.get());

  // PushData adds to the count instead of setting it. If it stored a plain 5, the unsigned
  // difference 5 - 1000 would wrap to a huge number and fail the check below.
  constexpr uint32_t kConsumedEarlier = 1000;
  uint32_t consumed = kConsumedEarlier;
  const Status status = engine->PushData(number, position, block.get(),
                                         static_cast<uint32_t>(bytes.size()), &consumed);
  EXPECT_LE(consumed - kConsumedEarlier, bytes.size());
  return {status, consumed - kConsumedEarlier};
}

void Parser::Run(uint64_t position, size_t pieceSize) {
  for (size_t offered = pieceSize;;) {
    const size_t piecesBefore = PieceCount();
    const Pushed pushed = Push(position, offered);
    if (pushed.status == MP4_STATUS_END_OF_DATA) return;
    ASSERT_EQ(pushed.status, MP4_STATUS_OK) << "at " << position;
    // An empty sample is delivered without a byte being taken, so a new piece counts as progress
    // too. Either way the offer shrinks back to its first size.
    if (pushed.consumed > 0 || PieceCount() > piecesBefore) {
      position += pushed.consumed;
      offered = pieceSize;
    } else {
      // An offer that already reaches the end of the file cannot grow, so taking nothing from it
      // is a stall.
      ASSERT_LT(position + offered, engine.file.Size()) << "The parser stalls at " << position;
      // Grows by an eighth, but by at least one byte: 1 becomes 2, and 80 becomes 91.
      offered += 1 + offered / 8;
    }
  }
}

Sought Parser::Seek(const MP4SeekRequest& request) {
  // The demuxer writes its results into the request itself, so it gets a copy and the caller's
  // stays as it was.
  Sought sought{request};
  sought.status = engine->Seek(number, &sought);
  return sought;
}

Sought Parser::SeekToSync(const MP4SeekRequest& request) {
  Sought sought{request};
  sought.status = engine->SeekToSync(number, &sought);
  return sought;
}

size_t Parser::PieceCount() const {
  size_t count = 0;
  for (const auto& [trackId, sink] : sinks) count += sink.pieces.size();
  return count;
}

std::map<uint32_t, Sink> Demultiplex(MovieFile file, const MP4ParserOptions& options,
                                     size_t pieceSize) {
  Engine engine(std::move(file));
  Parser parser(engine, options);
  parser.Run(0, pieceSize);
  // Returns a copy, which outlives the parser and the engine.
  return parser.sinks;
}

}  // namespace test
