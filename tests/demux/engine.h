// Plays the engine's user: opens a file in memory, pushes its bytes and keeps what comes out.
//
//   Engine engine(Movie({Track{.samples = Samples(3, 20)}}));
//   Parser parser(engine);
//   parser.Run();
//   ... parser[1].Samples() ...
#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "demux/interfaces.h"
#include "tests/support/movie_builder.h"

namespace test {

constexpr uint32_t kStart = MP4_DELIVER_SAMPLE_START;
constexpr uint32_t kEnd = MP4_DELIVER_SAMPLE_END;
constexpr uint32_t kSync = MP4_DELIVER_SYNC;
constexpr uint32_t kHeader = MP4_DELIVER_HEADER;

constexpr MP4ParserOptions kWithHeaders{.inbandVideoHeaders = 1, .adtsHeaders = 1};

// NAL units, each behind a start code.
Bytes WithStartCodes(const std::vector<Bytes>& units);

// One call of Deliver.
struct Piece {
  Bytes data{};
  uint32_t flags = 0;
  int64_t startTime = -1;
  int64_t endTime = -1;

  bool operator==(const Piece&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Piece& piece);

struct DeliveredSample {
  Bytes header{};
  Bytes data{};
  int64_t startTime = 0;
  int64_t endTime = 0;
  bool sync = false;
};

class Sink final : public IMP4DataDeliverer {
 public:
  Status Deliver(const uint8_t* data, uint32_t size, int64_t startTime, int64_t endTime,
                 double rate, uint32_t flags) override;
  Status Reserved() override { return MP4_STATUS_OK; }
  bool IsActive() override { return active; }
  void Reset() override { ++resets; }

  // The pieces put together. Fails the test unless start and end flags take turns.
  std::vector<DeliveredSample> Samples() const;
  std::vector<Bytes> Data() const;
  std::vector<int64_t> Milliseconds() const;  // the start times, rounded
  std::string SyncPattern() const;            // "S..S."

  std::vector<Piece> pieces;
  bool active = true;
  Status answer = MP4_STATUS_OK;
  int resets = 0;
};

struct EngineSetup {
  MP4DemuxerFlags flags{};
  MP4OpenOptions options{.avcFullFrameRate = 1, .avcStartCodes = 1};
  // Whether the host refuses an allocation, by its number from 1 and its size.
  std::function<bool(size_t number, size_t size)> refuses{};
  size_t failingRead = 0;  // counted from 1
};

// A demuxer after Open. Fails the test if memory of the host outlives the demuxer.
class Engine {
 public:
  explicit Engine(MovieFile movie, EngineSetup engineSetup = {});
  explicit Engine(Bytes bytes, EngineSetup engineSetup = {})
      : Engine(MovieFile{.bytes = std::move(bytes)}, std::move(engineSetup)) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  IMP4Demuxer* operator->() const { return demuxer; }
  MP4FileInfo Info() const;
  std::vector<MP4StreamDescription> Streams() const;

  const MovieFile file;
  Status status = MP4_STATUS_FAILED;  // of Open
  size_t reads = 0;
  std::vector<size_t> hostRequests;
  size_t hostBlocks = 0;  // not yet returned

 private:
  EngineSetup setup;
  IMP4Demuxer* demuxer = CreateDemuxer();
};

struct Pushed {
  Status status = MP4_STATUS_OK;
  uint32_t consumed = 0;

  bool operator==(const Pushed&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pushed& pushed);

struct Sought : MP4SeekRequest {
  Status status = MP4_STATUS_OK;
};

// A parser with a sink for every stream.
class Parser {
 public:
  static constexpr size_t kAll = 1 << 20;

  explicit Parser(Engine& owner, const MP4ParserOptions& options = {});
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser();

  Sink& operator[](uint32_t trackId) { return sinks.at(trackId); }

  Pushed Push(uint64_t position, size_t size = kAll);

  // Pushes the file from `position` on, offering more whenever nothing is taken. Fails the test
  // unless the parser comes to its end.
  void Run(uint64_t position = 0, size_t pieceSize = kAll);

  Sought Seek(const MP4SeekRequest& request);
  Sought SeekToSync(const MP4SeekRequest& request);

  Engine& engine;
  const int32_t number;
  std::map<uint32_t, Sink> sinks;  // by track ID

 private:
  size_t PieceCount() const;
};

// What a file that must open delivers, by track ID.
std::map<uint32_t, Sink> Demultiplex(MovieFile file, const MP4ParserOptions& options = {},
                                     size_t pieceSize = Parser::kAll);

}  // namespace test
