// A host of the library, for tests of the exported functions. It records messages, serves files,
// watches blocks and handles, and can make any of its services fail:
//
//   FakeHost host;
//   ASSERT_EQ(host.Open(host.AddFile("clip.mp4", bytes)), MP4DMUX_OK);
//   HostParser parser(host, {.adtsHeaders = true});
//   ASSERT_EQ(parser.Add(0), MP4DMUX_OK);
//   host.read.FailAt(2);
//   EXPECT_EQ(parser.ReadAll(), Outcome::kFailed);
//
// What the library owes every host is checked on the way, and fails the running test: records in
// pairs and in order, whole samples, no stray free or close, nothing left over at the end.
// Only a program that uses these classes has to link the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "api/include/vl_demux_mp4.h"
#include "tests/support/bytes.h"
#include "tests/support/movie_builder.h"

namespace test {

using Path = std::filesystem::path;
using WideString = std::basic_string<mp4dmux_wchar>;

// A name as mp4DemuxOpen and mp4DemuxOpenW take it.
std::string NarrowName(const Path& path);
WideString WideName(const Path& path);

// Counts the calls of one service of the host, and picks those that fail.
class Fault {
 public:
  // Calls are counted from now on, and from 1.
  void FailAt(size_t call) { first = last = calls + call; }
  void FailFrom(size_t call);
  void Heal() { first = last = 0; }

  bool Strikes();  // counts a call

  size_t calls = 0;
  size_t failures = 0;
  bool throws = false;  // a failing call throws instead of returning

 private:
  size_t first = 0;
  size_t last = 0;
};

// Whether this thread is running the library's code and not its host's, for a test that makes the
// operator new fail which the two share.
bool IsLibraryRunning();

enum class BackEnd { kPlainFiles, kCallbacks, kIoStruct };
enum class NameWidth { kNarrow, kWide };
constexpr BackEnd kBackEnds[] = {BackEnd::kPlainFiles, BackEnd::kCallbacks, BackEnd::kIoStruct};
constexpr NameWidth kNameWidths[] = {NameWidth::kNarrow, NameWidth::kWide};
std::ostream& operator<<(std::ostream& out, BackEnd backEnd);
std::ostream& operator<<(std::ostream& out, NameWidth width);

class FakeHost {
 public:
  explicit FakeHost(BackEnd chosenBackEnd = BackEnd::kCallbacks);
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;
  ~FakeHost();

  // Media files are on disk for kPlainFiles, else in memory. A host that reads them itself can
  // state only one size for all: that of the largest added before New. Adding a name again replaces
  // the file, also for handles that are open.
  Path AddFile(const Path& name, const MovieFile& file);
  Path AddFile(const Path& name, const Bytes& bytes) { return AddFile(name, MovieFile{bytes}); }
  // "part0.mp4", ... and their "list.mzl". For that one size, 'free' boxes even out the parts.
  Path AddList(std::vector<Bytes> parts);
  Path WriteToDisk(const Path& name, const Bytes& bytes);  // for lists, which are always read there
  const Path& Folder();                                    // of all these; goes with the host

  static void* Lookup(void* host, const char* name);
  bool New();  // with `settings`
  void Free();
  int32_t Open(const Path& path, NameWidth width = NameWidth::kNarrow);  // after New, if need be

  // These expect the call to succeed.
  file_info_struct FileInfo() const;
  mp4dmux_stream_format_tt Format(int32_t stream) const;
  stream_info_struct Info(int32_t stream) const;

  std::vector<std::string> TakeMessages();
  size_t LiveBlocks() const { return blocks.size(); }
  size_t LiveBytes() const;
  size_t OpenHandles() const { return handles.size(); }  // 0 for kPlainFiles
  void DisturbHandles();                                 // moves each to the start of its file

  MP4DemuxInstance* instance = nullptr;
  mp4dmux_settings settings{};
  external_io_settings io{};
  std::vector<std::string> withheld;  // names that Lookup does not know
  size_t maxRead = SIZE_MAX;          // longer reads come up short
  bool seeksOnlyToBytes = false;      // a seek to the end of a file, or beyond, fails

  Fault allocation;
  Fault open;  // these three do not apply to kPlainFiles
  Fault read;
  Fault seek;
  Fault copy;  // copyData of any stream; a failing call takes one byte too few

  std::vector<std::string> lookups;
  std::vector<std::string> messages;
  std::vector<Path> opened;  // each name that the library asked the host to open
  size_t bytesAllocated = 0;
  size_t largestBlock = 0;
  size_t largestRead = 0;
  uint64_t bytesRead = 0;  // by all reads
  uint64_t readEnd = 0;    // the file position after the last read

 private:
  friend struct HostServices;
  struct Handle {
    const MovieFile* file;
    uint64_t position;
  };

  BackEnd backEnd;
  Path folder;
  std::map<Path, MovieFile> files;
  std::map<void*, size_t> blocks;
  std::map<uint64_t, Handle> handles;
  uint64_t nextHandle;
};

// A sample as the host got it. The fields of the packed records are not aligned, so the usual ones
// are repeated here in a form that the test macros can take by reference.
struct Sample {
  Bytes bytes{};
  uint32_t flags = 0;
  uint64_t position = 0;
  int64_t time = 0;
  int64_t startTime = 0;
  int64_t endTime = 0;
  bool timeValid = false;
  sample_info_struct info{};
  timestamp_info_struct stamp{};

  bool IsSync() const { return (flags & SAMPLE_FLAG_SYNC) != 0; }
};
std::vector<Bytes> BytesOf(const std::vector<Sample>& samples);

enum class Outcome { kMore, kEnd, kFailed };
std::ostream& operator<<(std::ostream& out, Outcome outcome);

// The bufstream of one stream, and what came through it.
class Receiver : public bufstream {
 public:
  Receiver(FakeHost& owner, bool wantsDirectCopy);
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  Outcome Fetch();  // pull mode: one more sample

  std::vector<Sample> samples;
  Bytes copied;  // by direct copy, and not yet claimed by a sample record

 private:
  uint32_t Copy(const uint8_t* data, uint32_t size);
  void Put(uint32_t infoId, const void* info, uint32_t size);
  void Take(const sample_info_struct& info, const timestamp_info_struct& stamp);

  FakeHost& host;
  bool directCopy;
  bool hasStamp = false;
  timestamp_info_struct pushedStamp{};
};

struct ParserOptions {
  bool pull = false;
  bool directCopy = false;
  bool inbandVideoHeaders = false;
  bool adtsHeaders = false;
  bool convertPcm = false;
  uint32_t bufferSize = 0;
};
std::ostream& operator<<(std::ostream& out, const ParserOptions& options);
constexpr ParserOptions kDeliveryModes[] = {
    {}, {.directCopy = true}, {.pull = true}, {.pull = true, .directCopy = true}};

struct SeekRequest {
  int32_t stream = 0;
  int64_t sample = 0;
  double seconds = 0;
  bool exact = false;
  bool syncAfter = false;
  bool syncBefore = false;
};

// One parser of the host's instance, with its receivers. The functions give the library's results.
class HostParser {
 public:
  explicit HostParser(FakeHost& owner, const ParserOptions& parserOptions = {});
  HostParser(const HostParser&) = delete;
  HostParser& operator=(const HostParser&) = delete;
  ~HostParser() { Free(); }

  void Free();
  int32_t Add(int32_t stream);  // with a new receiver
  int32_t Remove(int32_t stream);
  int32_t Push();
  int32_t Sleep() { return mp4DemuxSleepParser(host.instance, number); }
  int32_t Wake();
  int32_t Seek(const SeekRequest& request);  // the answer is in `sought`

  Outcome Step();     // one push, or in pull mode one fetch of the stream added last
  Outcome ReadAll();  // steps until the end or a failure

  Receiver& operator[](int32_t stream) { return *receiverOf.at(stream); }  // the latest
  std::vector<Bytes> BytesOf(int32_t stream) { return test::BytesOf((*this)[stream].samples); }

  int32_t number = 0;       // 0 if the library refused
  uint32_t bufferSize = 0;  // as the library wrote it back
  mp4dmux_seek_info sought{};

 private:
  FakeHost& host;
  ParserOptions options;
  std::list<Receiver> receivers;
  std::map<int32_t, Receiver*> receiverOf;
  Receiver* pulled = nullptr;
};

}  // namespace test
