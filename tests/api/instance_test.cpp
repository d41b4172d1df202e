/*
 * Checks how an instance is set up and torn down, and what the exported functions answer when they
 * are called out of turn or the host fails them. A fake host supplies the allocator, the printers
 * and the file functions, records their use and can make a chosen call fail or throw. The first
 * open makes the instance if there is none, so settings are changed before it, or before an
 * explicit New. Calls that need an open file and calls that need a parser are kept in two tables,
 * so that one loop can demand the same refusal of a whole group.
 */
#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <string>

#include "tests/api/fixtures.h"

namespace test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;

MovieFile SmallMovie() { return Movie({Video(Samples(3, 100))}); }

TEST(Instance, AsksTheHostForItsFiveFunctionsOnce) {
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", SmallMovie())), kOk);
  // The order is part of the check, and a function looked up twice would make the list longer.
  EXPECT_THAT(host.lookups, ElementsAre("malloc_ex", "free_ex", "err_printf_ex", "wrn_printf_ex",
                                        "inf_printf_ex"));
  EXPECT_GT(host.LiveBlocks(), 0u);
  EXPECT_THAT(host.messages, IsEmpty());
}

// A block from one allocator must not be released by another. If either function is missing the
// library therefore uses neither, and the host's allocator is not called at all.
TEST(Instance, UsesTheHostsAllocatorOnlyAsAPair) {
  for (const char* missing : {"malloc_ex", "free_ex"}) {
    FakeHost host;
    host.withheld = {missing};
    ASSERT_EQ(host.Open(host.AddFile("a.mp4", SmallMovie())), kOk);
    HostParser parser(host);
    ASSERT_EQ(parser.Add(0), kOk);
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_EQ(host.allocation.calls, 0u) << missing;
  }
}

TEST(Instance, NeedsNeitherALookupNorAPrinter) {
  EXPECT_EQ(mp4DemuxNew(nullptr, nullptr, nullptr), nullptr);

  FakeHost host(BackEnd::kPlainFiles);
  const Path path = host.AddFile("a.mp4", SmallMovie());
  // The instance is made directly, without a lookup, so the failed open below has no printer to
  // report to and has to do without.
  host.instance = mp4DemuxNew(nullptr, nullptr, &host.settings);
  EXPECT_EQ(host.Open(host.Folder() / "missing.mp4"), kError);
  EXPECT_EQ(host.Open(path), kOk);

  // The functions are looked up when an instance is made, so withholding one takes a new instance
  // to show.
  host.withheld = {"err_printf_ex"};
  ASSERT_TRUE(host.New());
  EXPECT_REFUSED(host.Open(host.Folder() / "missing.mp4"), kError);
}

// These gaps are refused when the instance is made. That includes having no open function at all,
// as when external I/O is switched on for a host that has set none; a gap in one width alone shows
// up at the open.
TEST(Instance, RefusesIncompleteSettings) {
  constexpr const char* kNoOpen = "Invalid external I/O open settings parameter";
  constexpr const char* kNoOther = "Invalid external I/O settings parameter";
  const struct {
    BackEnd backEnd;
    // Each case starts from a complete host and spoils it before the instance is made. Lambdas
    // that capture nothing convert to this plain function pointer.
    void (*spoil)(FakeHost&);
    const char* message;
  } cases[] = {
      {BackEnd::kCallbacks, [](FakeHost& h) { h.settings.seekCallback = nullptr; }, kNoOther},
      {BackEnd::kCallbacks, [](FakeHost& h) { h.settings.readCallback = nullptr; }, kNoOther},
      {BackEnd::kCallbacks, [](FakeHost& h) { h.settings.closeCallback = nullptr; }, kNoOther},
      {BackEnd::kPlainFiles, [](FakeHost& h) { h.settings.useExternalIo = 0x100; }, kNoOpen},
      {BackEnd::kIoStruct, [](FakeHost& h) { h.io.pfn_vl_external_seek = nullptr; }, kNoOther},
      {BackEnd::kIoStruct, [](FakeHost& h) { h.io.pfn_vl_external_read = nullptr; }, kNoOther},
      {BackEnd::kIoStruct, [](FakeHost& h) { h.io.pfn_vl_external_close = nullptr; }, kNoOther},
      // An empty structure is not made up for by the callbacks.
      {BackEnd::kCallbacks, [](FakeHost& h) { h.settings.externalIo = &h.io; }, kNoOpen},
  };
  for (const auto& [backEnd, spoil, message] : cases) {
    FakeHost host(backEnd);
    spoil(host);
    EXPECT_REFUSED(host.New(), false, message);
  }

  FakeHost host;
  EXPECT_REFUSED(mp4DemuxNew(FakeHost::Lookup, &host, nullptr), nullptr,
                 "Invalid settings parameter");
}

TEST(Instance, KeepsItsOwnCopyOfTheSettings) {
  FakeHost host(BackEnd::kIoStruct);
  const Path path = host.AddFile("a.mp4", SmallMovie());
  // This contradicts the real size, so the total checked at the end shows which of the two the
  // library went by.
  host.settings.fileSize = 1;  // the structure's size holds
  ASSERT_TRUE(host.New());
  // Both structures are wiped between making the instance and opening the file. The open can work
  // only from what the library copied, the functions in the structure included.
  host.settings = {};
  host.io = {};
  ASSERT_EQ(host.Open(path), kOk);
  EXPECT_EQ(+host.FileInfo().totalSize, SmallMovie().Size());
}

TEST(Instance, IgnoresTheHostsFileFunctionsUnlessToldToUseThem) {
  FakeHost host(BackEnd::kIoStruct);
  host.settings.useExternalIo = 0;
  // The movie has to be on disk, since the library reads it through the C runtime here; the empty
  // record of opened names shows that the host was not asked.
  EXPECT_EQ(host.Open(host.WriteToDisk("a.mp4", SmallMovie().bytes)), kOk);
  EXPECT_THAT(host.opened, IsEmpty());
}

// The same file and back end work in the default mode, so the refusal comes from the mode alone.
// No file is open afterwards, and so a parser cannot be made either.
TEST(Instance, OpensNothingInStreamCallbackMode) {
  FakeHost host(BackEnd::kPlainFiles);
  const Path path = host.AddFile("a.mp4", SmallMovie());
  host.settings.splitterMode = 1;
  ASSERT_TRUE(host.New());
  EXPECT_REFUSED(host.Open(path), kError);
  EXPECT_REFUSED(host.Open(path, NameWidth::kWide), kError);
  EXPECT_REFUSED(mp4DemuxOpen(host.instance, nullptr, nullptr), kError);
  EXPECT_REFUSED(mp4DemuxOpenW(host.instance, nullptr, nullptr), kError,
                 "Invalid filename parameter");
  EXPECT_REFUSED(HostParser(host).number, 0, "A file is not open");
}

// The exports that need an open file, each with the result that stands for failure.
struct Call {
  const char* name;
  int32_t failure;
  // Takes the instance and the parser number; the calls that need no parser ignore the second.
  std::function<int32_t(MP4DemuxInstance*, int32_t parser)> run;
};

std::vector<Call> FileCalls() {
  // These are static so that the lambdas can use them without a capture, and so that they still
  // exist when the calls run after this function has returned.
  static file_info_struct file;
  static mp4dmux_stream_format_tt format;
  static stream_info_struct info;
  static mp4dmux_parser_settings settings;
  static uint32_t length;
  return {
      {"GetFileInfo", kError, [](auto i, auto) { return mp4DemuxGetFileInfo(i, &file); }},
      {"GetFormat", kError, [](auto i, auto) { return mp4DemuxGetStreamFormat(i, &format, 0); }},
      {"GetInfo", kError, [](auto i, auto) { return mp4DemuxGetStreamInfo(i, &info, 0); }},
      {"GetUV", -1, [](auto i, auto) { return mp4DemuxGetUVMetaData(i, nullptr, 0, &length); }},
      {"NewParser", 0, [](auto i, auto) { return mp4DemuxNewParser(i, &settings); }},
  };
}

std::vector<Call> ParserCalls() {
  // The remaining arguments are mostly null or zero. The parser number has to be refused before
  // they are looked at, so they do not affect the message.
  return {
      {"AddStream", kError, [](auto i, auto n) { return mp4DemuxAddStream(i, n, nullptr); }},
      {"RemoveStream", kError, [](auto i, auto n) { return mp4DemuxRemoveStream(i, n, nullptr); }},
      {"Sleep", kError, mp4DemuxSleepParser},
      {"Wake", kError, mp4DemuxWakeParser},
      {"Push", -1, mp4DemuxPush},
      {"UpdateFilesize", kError, [](auto i, auto n) { return mp4DemuxUpdateFilesize(i, n, 0); }},
      {"SplitRead", kError, [](auto i, auto n) { return mp4DemuxSetFirstSplitRead(i, n, i); }},
      {"Seek", kError,
       [](auto i, auto n) {
         mp4dmux_seek_info seek{};
         seek.parserNumber = n;
         seek.streamNumber = -1;
         return mp4DemuxSeek(i, &seek);
       }},
  };
}

TEST(Exports, NeedAnInstanceAndAnOpenFile) {
  // These three return nothing, so with a null instance it is enough that they come back.
  mp4DemuxFree(nullptr);
  mp4DemuxClose(nullptr);
  mp4DemuxFreeParser(nullptr, 1);
  EXPECT_EQ(mp4DemuxOpen(nullptr, nullptr, "a.mp4"), kError);
  EXPECT_EQ(mp4DemuxOpenW(nullptr, nullptr, WideName("a.mp4").c_str()), kError);

  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", SmallMovie())), kOk);
  HostParser parser(host);
  // The second close finds nothing open, and the parser freed after it went with the file. Neither
  // may release anything twice.
  mp4DemuxClose(host.instance);
  mp4DemuxClose(host.instance);
  mp4DemuxFreeParser(host.instance, parser.number);
  for (const std::vector<Call>& calls : {FileCalls(), ParserCalls()}) {
    for (const auto& [name, failure, run] : calls) {
      SCOPED_TRACE(name);
      EXPECT_EQ(run(nullptr, 1), failure);
      // Number 1 belonged to a parser until the close. The message has to name the closed file and
      // not the parser, so the file is checked first.
      EXPECT_REFUSED(run(host.instance, 1), failure, "A file is not open");
    }
  }
}

TEST(Exports, NeedAParserThatExists) {
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", SmallMovie())), kOk);
  HostParser freed(host);
  HostParser kept(host);
  freed.Free();
  // The freed parser had number 1 and the kept one has 2, which is why 2 is missing here. Freeing
  // a parser must make its number invalid without moving the other's.
  for (const int32_t number : {INT32_MIN, -1, 0, 1, 3, 64, 65, INT32_MAX}) {
    for (const auto& [name, failure, run] : ParserCalls()) {
      SCOPED_TRACE(testing::Message() << name << ' ' << number);
      EXPECT_REFUSED(run(host.instance, number), failure, "Invalid parser number");
    }
    // This export has no result to check, so its message has to tell of the refusal.
    mp4DemuxFreeParser(host.instance, number);
    EXPECT_THAT(host.TakeMessages(), ElementsAre("Invalid parser number"));
  }
}

TEST(Exports, LetNoExceptionThrough) {
  FakeHost host;
  const Path path = host.AddFile("a.mp4", SmallMovie());
  // With this set, a chosen call throws out of the host's function instead of returning a failure.
  // The exports have to catch that and answer with their own failure values.
  for (Fault* fault : {&host.allocation, &host.open, &host.read, &host.seek}) fault->throws = true;

  host.allocation.FailAt(1);
  EXPECT_FALSE(host.New());
  host.read.FailAt(1);
  EXPECT_EQ(host.Open(path), kError);
  ASSERT_EQ(host.Open(path), kOk);
  host.open.FailAt(1);
  EXPECT_EQ(HostParser(host).number, 0);

  HostParser parser(host);
  host.read.FailAt(1);
  EXPECT_EQ(parser.Push(), -1);
  // The parser needs a seek after the failed push, and this one succeeds, so the next failure
  // comes from the seek fault alone.
  ASSERT_EQ(parser.Seek({}), kOk);
  host.seek.FailAt(1);
  EXPECT_EQ(parser.Seek({}), kError);
  EXPECT_EQ(parser.Push(), -1) << "The file is not where the parser takes it to be";

  HostParser puller(host, {.pull = true, .directCopy = true});
  ASSERT_EQ(puller.Add(0), kOk);
  host.copy.throws = true;
  host.copy.FailAt(1);
  EXPECT_EQ(puller.Step(), Outcome::kFailed);
  EXPECT_EQ(puller.Step(), Outcome::kFailed) << "The piece was offered again";
}

// What `attempt` prints as each of its allocations fails in turn: a line for each, with "#" for
// numbers.
std::set<std::string> MessagesWithoutMemory(FakeHost& host, const std::function<void()>& attempt) {
  std::set<std::string> lines;
  for (size_t call = 1;; ++call) {
    const size_t failures = host.allocation.failures;
    host.allocation.FailAt(call);
    attempt();
    host.allocation.Heal();
    if (host.allocation.failures == failures) return lines;

    std::string line;
    for (const std::string& message : host.TakeMessages()) {
      if (!line.empty()) line += " | ";
      // A run of digits becomes a single mark, so 21384 and 5000 both turn into "#" and the
      // expected lines do not depend on sizes.
      for (const char letter : message) {
        if (std::isdigit(letter) == 0) {
          line += letter;
        } else if (!line.ends_with('#')) {
          line += '#';
        }
      }
    }
    // The set drops repeats and sorts the lines. A failure that prints nothing adds an empty line.
    lines.insert(line);
  }
}

TEST(Exports, SayWhichAllocationFailed) {
  const std::string record = "Unable to allocate # bytes for parser buffer";
  const std::string block = "Unable to allocate # bytes for file buffer";
  const std::string noBuffer = " | Unable to create a bitstream buffer";
  const std::string unknown = " | Unknown file type";

  FakeHost host;
  const Path list = host.AddList({SmallMovie().bytes});
  ASSERT_TRUE(host.New());
  // The same movie is opened directly and through a list.
  for (const Path& path : {host.Folder() / "part0.mp4", list}) {
    // The result is ignored, as the round without a failure succeeds. The close lets the next
    // round start from the same state.
    const auto open = [&] {
      host.Open(path);
      mp4DemuxClose(host.instance);
    };
    EXPECT_THAT(MessagesWithoutMemory(host, open),
                IsSupersetOf<std::string>({
                    "Unable to allocate memory for file list",
                    "Unable to allocate memory for file name",
                    record + noBuffer + unknown,
                    block + noBuffer + unknown,
                    "Unable to allocate # bytes for decoder config info" + unknown,
                    "Unable to allocate # bytes for raw decoder config info" + unknown,
                }));
  }

  ASSERT_EQ(host.Open(list), kOk);
  // The lines are expected in the sorted order of the set, not in the order of the allocations.
  EXPECT_THAT(
      MessagesWithoutMemory(host, [&] { HostParser parser(host); }),
      ElementsAre(block + noBuffer, "Unable to allocate # bytes for parser", record + noBuffer));

  host.Free();
  host.settings.splitterMode = 1;
  const std::string noSplitter = " | Unable to create a splitter buffer";
  // The empty line stands for an allocation whose failure is not reported.
  EXPECT_THAT(MessagesWithoutMemory(host, [&] { host.New(); }),
              ElementsAre("", block + noSplitter, record + noSplitter));
}

TEST(Extension, DescribesTheLibrary) {
  EXPECT_EQ(mp4DemuxGetAPIExt(0), nullptr);
  EXPECT_EQ(mp4DemuxGetAPIExt(2), nullptr);
  const mp4dmux_info_function getInfo = mp4DemuxGetAPIExt(1);
  ASSERT_NE(getInfo, nullptr);

  // The answer at an odd address, and as much of the buffer as it overwrote.
  const auto ask = [getInfo](uint32_t id, uint32_t result) {
    // The stars mark bytes that were not written. For id 3 the answer fills places 1 to 4, the
    // next star is at 5, and 5 - 1 gives a length of 4. A terminating zero would be counted too,
    // so the text answers below show that none is written.
    std::string buffer(32, '*');
    EXPECT_EQ(getInfo(id, &buffer[1]), result) << id;
    return buffer.substr(1, buffer.find('*', 1) - 1);
  };
  // The length is given because the string would otherwise end at its first zero byte. The value
  // is a 32-bit 1, lowest byte first.
  EXPECT_EQ(ask(3, 0), std::string("\1\0\0\0", 4));
  EXPECT_EQ(ask(5, 0), "VLPLATFORM_X64");
  const std::string version = ask(4, 0);
  // Ten characters, made up of digits and three dots, so four numbers.
  EXPECT_EQ(version.size(), 10u);
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos);
  EXPECT_THAT(version, Contains('.').Times(3));

  // An unknown id has to leave the buffer untouched, as the empty answer shows.
  EXPECT_EQ(ask(2, 1), "");
  EXPECT_EQ(ask(6, 1), "");
  EXPECT_EQ(getInfo(3, nullptr), 1u);
}

}  // namespace
}  // namespace test
