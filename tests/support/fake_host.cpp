/*
 * Plays the application around the demuxer library in tests: it supplies memory, messages and file
 * access, and takes the samples. FakeHost hands the library the functions of HostServices, which
 * find their host again through the context pointer, record what the library does in it and
 * consult its Fault members to fail at a chosen call. HostParser drives one parser, by pushing or
 * pulling, and each Receiver checks the records of its stream and stores them as samples. An
 * instance comes first, then an opened file, a parser and its streams. Free checks that the
 * library has given back its blocks and handles.
 */
#include "tests/support/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>
#include <utility>

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
// Without Valgrind's header the request does nothing, so that Allocate needs no condition of its
// own.
#define VALGRIND_MAKE_MEM_UNDEFINED(block, size) static_cast<void>(0)
#endif

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace test {
namespace {

// Stands for a failed open with 32-bit handles and for a failed putInfo.
constexpr uint32_t kFailedCall = 0xFFFFFFFF;

// Blocks are filled when they come and go, so that a use of unset or freed memory shows without a
// sanitizer too. The filling stops here to keep large buffers cheap.
constexpr size_t kFilledBytes = 1 << 17;

// One flag per thread, so a library call on one thread does not show on another.
thread_local bool libraryRunning = false;

// Marks a call into the library, or one back from it, for as long as it lasts.
template <bool kOfLibrary>
struct Turn {
  // Restores the earlier value instead of clearing it, also when an exception passes through.
  // Turns can therefore nest: after Allocate's HostTurn ends, the flag is true again for the
  // library call around it.
  ~Turn() { libraryRunning = before; }
  const bool before = std::exchange(libraryRunning, kOfLibrary);
};
using HostTurn = Turn<false>;

// Only calls made through here set the flag; those made directly, such as mp4DemuxFree and the
// queries for info and format, leave it as it is.
auto CallLibrary(auto function, auto... arguments) {
  const Turn<true> turn;
  return function(arguments...);
}

void Write(std::ofstream& file, const Bytes& bytes) {
  file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
  // Flushed at once, so that a failed write shows here and not unnoticed when the file closes.
  if (!file.flush()) throw std::runtime_error("Cannot write a scratch file");
}

// MovieFile::Read, at the speed of memcpy where there is no hole.
Bytes ReadAt(const MovieFile& file, uint64_t position, size_t count) {
  return file.hole == 0 ? Slice(file.bytes, position, count) : file.Read(position, count);
}

}  // namespace

bool IsLibraryRunning() { return libraryRunning; }

std::string NarrowName(const Path& path) {
#ifdef _WIN32
  // Room for four bytes per UTF-16 unit and the terminator. The length of -1 makes the call
  // convert the terminator too, at which the name is then cut.
  std::string name(4 * path.native().size() + 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, name.data(), static_cast<int>(name.size()),
                      nullptr, nullptr);
  return name.substr(0, name.find('\0'));
#else
  return path.native();
#endif
}

// Converts to the library's own wide character type, whatever the native one is.
WideString WideName(const Path& path) { return path.string<mp4dmux_wchar>(); }

std::ostream& operator<<(std::ostream& out, BackEnd backEnd) {
  // Indexed by the enumerator's value, so the names must stay in the order of BackEnd.
  constexpr const char* kNames[] = {"plain files", "callbacks", "I/O struct"};
  return out << kNames[static_cast<int>(backEnd)];
}

std::ostream& operator<<(std::ostream& out, NameWidth width) {
  return out << (width == NameWidth::kWide ? "wide name" : "narrow name");
}

std::ostream& operator<<(std::ostream& out, Outcome outcome) {
  // In the order of Outcome, by whose value it is indexed.
  constexpr const char* kNames[] = {"more", "end", "failed"};
  return out << kNames[static_cast<int>(outcome)];
}

std::ostream& operator<<(std::ostream& out, const ParserOptions& options) {
  return out << (options.pull ? "pull" : "push") << (options.directCopy ? ", direct copy" : "");
}

void Fault::FailFrom(size_t call) {
  // Counts from now on: after 5 calls, FailFrom(1) sets `first` to 6, which is the very next call.
  first = calls + call;
  last = SIZE_MAX;
}

bool Fault::Strikes() {
  // Counted before the comparison, so calls are numbered from 1, and those that do not fail count
  // too.
  ++calls;
  if (calls < first || calls > last) return false;
  ++failures;
  // The failure is already counted, so tests see it in either case.
  if (throws) throw std::runtime_error("The host throws");
  return true;
}

// The functions that the library calls.
struct HostServices {
  static FakeHost& Host(void* context) { return *static_cast<FakeHost*>(context); }

  static void* Allocate(void* context, size_t size) {
    const HostTurn turn;
    FakeHost& host = Host(context);
    // A refused request is left out of the statistics below.
    if (host.allocation.Strikes()) return nullptr;
    host.bytesAllocated += size;
    host.largestBlock = std::max(host.largestBlock, size);
    // malloc(0) may return null, which the library would take for a failure.
    void* block = std::malloc(std::max<size_t>(size, 1));
    if (block == nullptr) return nullptr;
    // The size is kept for Release, which gets only the pointer, and for LiveBytes.
    host.blocks[block] = size;
    std::memset(block, 0xA5, std::min(size, kFilledBytes));
    // To Valgrind the memset above has initialized the block, so it is marked undefined again,
    // over its whole size.
    VALGRIND_MAKE_MEM_UNDEFINED(block, size);
    return block;
  }

  static void Release(void* context, void* block) {
    // Taking the entry out makes a second release of the same block fail the test. The assertion
    // returns before memory that is not the host's is touched.
    const auto entry = Host(context).blocks.extract(block);
    ASSERT_FALSE(entry.empty()) << "Freed a block that is not the host's";
    std::free(std::memset(block, 0xDD, std::min(entry.mapped(), kFilledBytes)));
  }

  static void PrintError(void* context, const char* format, ...) {
    const HostTurn turn;
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Cuts a message off after 1023 characters.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    Host(context).messages.emplace_back(text);
  }

  static void PrintOther(void* /*context*/, const char* format, ...) {
    // Fails the test on any output other than an error. The format is shown as it is, without its
    // arguments.
    ADD_FAILURE() << "A warning or a note: " << format;
  }

  static int32_t Open(FakeHost& host, const Path& path, uint64_t* handle) {
    // Recorded before anything can fail, so `opened` lists the attempts and not the successes.
    host.opened.push_back(path);
    const auto file = host.files.find(path);
    // Strikes comes first, so that an attempt to open a missing file is counted as well.
    if (host.open.Strikes() || file == host.files.end()) return 1;
    *handle = host.nextHandle++;
    // With the I/O struct the first handle is UINT64_MAX; the increment then wraps, and the second
    // is 0.
    host.handles[*handle] = {&file->second, 0};
    return 0;
  }

  static int32_t OpenNarrow(void* context, const char* name, uint64_t* handle) {
    const HostTurn turn;
    for (const auto& [path, file] : Host(context).files) {
      // Narrowing can lose characters, so the name is not converted back; each path is narrowed
      // and compared instead.
      if (NarrowName(path) == name) return Open(Host(context), path, handle);
    }
    // An unknown name still goes through Open, to be recorded and counted.
    return Open(Host(context), name, handle);
  }

  static int32_t OpenWide(void* context, const mp4dmux_wchar* name, uint64_t* handle) {
    const HostTurn turn;
    return Open(Host(context), name, handle);
  }

  // Fails the test and returns null for a handle that is closed or was not given out; callers then
  // report failure to the library.
  static FakeHost::Handle* Find(FakeHost& host, uint64_t handle) {
    if (host.handles.contains(handle)) return &host.handles[handle];
    ADD_FAILURE() << "Used a handle that is not open";
    return nullptr;
  }

  static int32_t Seek(void* context, uint64_t handle, uint64_t position) {
    FakeHost::Handle* file = Find(Host(context), handle);
    if (file == nullptr || Host(context).seek.Strikes()) return 1;
    // With this option set, even the position right behind the last byte is refused. Otherwise a
    // seek past the end succeeds.
    if (Host(context).seeksOnlyToBytes && position >= file->file->Size()) return 1;
    file->position = position;
    return 0;
  }

  static int32_t Read(void* context, uint64_t handle, void* buffer, uint32_t size) {
    const HostTurn turn;
    FakeHost& host = Host(context);
    FakeHost::Handle* file = Find(host, handle);
    if (file == nullptr || host.read.Strikes()) return -1;
    // maxRead forces short reads: a request for 1000 bytes with maxRead 100 gets at most 100, and
    // the library has to ask again.
    const Bytes bytes = ReadAt(*file->file, file->position, std::min<size_t>(size, host.maxRead));
    std::ranges::copy(bytes, static_cast<uint8_t*>(buffer));
    file->position += bytes.size();
    host.readEnd = file->position;
    host.bytesRead += bytes.size();
    // Tracks the size asked for, not the size delivered.
    host.largestRead = std::max<size_t>(host.largestRead, size);
    return static_cast<int32_t>(bytes.size());
  }

  static void Close(void* context, uint64_t handle) {
    // erase returns 0 for an unknown handle, so closing one twice fails the test.
    EXPECT_EQ(Host(context).handles.erase(handle), 1u) << "Closed a handle that is not open";
  }

  static void OfferIoStruct(external_io_settings& io, FakeHost* host) {
    io.pfn_vl_external_open = OpenNarrow;
    io.pfn_vl_external_openW = OpenWide;
    io.pfn_vl_external_seek = Seek;
    io.pfn_vl_external_read = Read;
    // This interface passes the handle by pointer, so Close needs an adapter.
    io.pfn_vl_external_close = [](void* context, uint64_t* handle) { Close(context, *handle); };
    io.context = host;
  }

  template <auto kOpen, typename Char>
  static uint32_t OpenFlat(void* context, const Char* name) {
    uint64_t handle = 0;
    // Handle 0 is valid here, so failure has to be kFailedCall. The cast keeps the value, as the
    // callback back end numbers its handles from 0.
    return kOpen(context, name, &handle) == 0 ? static_cast<uint32_t>(handle) : kFailedCall;
  }

  static void OfferCallbacks(mp4dmux_settings& settings, FakeHost* host) {
    settings.openCallback = OpenFlat<OpenNarrow, char>;
    settings.openCallbackW = OpenFlat<OpenWide, mp4dmux_wchar>;
    settings.seekCallback = [](void* context, uint32_t handle, uint64_t position) {
      return Seek(context, handle, position);
    };
    settings.readCallback = [](void* context, uint32_t handle, void* buffer, uint32_t size) {
      return Read(context, handle, buffer, size);
    };
    settings.closeCallback = [](void* context, uint32_t handle) { Close(context, handle); };
    settings.callbackContext = host;
  }
};

// The first handles are the awkward ones: 0, and one that does not fit into 32 bits.
FakeHost::FakeHost(BackEnd chosenBackEnd)
    : backEnd(chosenBackEnd), nextHandle(backEnd == BackEnd::kIoStruct ? UINT64_MAX : 0) {
  // The settings and the I/O struct hold this object's address, so it must stay in place while the
  // library uses them.
  settings.useExternalIo = backEnd != BackEnd::kPlainFiles;
  if (backEnd == BackEnd::kCallbacks) HostServices::OfferCallbacks(settings, this);
  if (backEnd == BackEnd::kIoStruct) {
    HostServices::OfferIoStruct(io, this);
    settings.externalIo = &io;
  }
}

FakeHost::~FakeHost() {
  // Goes first, as it checks for outstanding blocks and lets the library close its files. What is
  // left is then freed here, so that one failed test does not also lose memory.
  Free();
  for (const auto& [block, size] : blocks) std::free(block);
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal, which in a destructor
  // would end the program.
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

const Path& FakeHost::Folder() {
  while (folder.empty()) {
    const Path candidate = std::filesystem::temp_directory_path() /
                           ("vl_demux_mp4-" + std::to_string(std::random_device()()));
    // Returns false if the directory exists already, and another random number is tried. The
    // folder is thus made on first use and belongs to this host alone.
    if (std::filesystem::create_directory(candidate)) folder = candidate;
  }
  return folder;
}

Path FakeHost::WriteToDisk(const Path& name, const Bytes& bytes) {
  const Path path = Folder() / name;
  // The name may contain folders of its own.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  Write(file, bytes);
  return path;
}

Path FakeHost::AddFile(const Path& name, const MovieFile& file) {
  const Path path = Folder() / name;
  if (backEnd == BackEnd::kPlainFiles) {
    // The inner call creates the folders and an empty file, which is then opened again for the
    // parts on either side of the hole.
    std::ofstream disk(WriteToDisk(name, {}), std::ios::binary);
    Write(disk, Slice(file.bytes, 0, file.mediaDataStart));
    // Seeking past the end leaves a gap that reads as zeros. With mediaDataStart 100 and a hole of
    // 1000, the bytes from 100 on land at 1100.
    disk.seekp(static_cast<std::streamoff>(file.mediaDataStart + file.hole));
    Write(disk, Slice(file.bytes, file.mediaDataStart));
    return path;
  }
  files[path] = file;
  if (backEnd == BackEnd::kIoStruct) {
    // One size field serves all files of the host, so it holds the largest.
    io.fileSize = std::max(uint64_t{io.fileSize}, file.Size());
  } else {
    settings.fileSize = std::max(uint64_t{settings.fileSize}, file.Size());
  }
  return path;
}

Path FakeHost::AddList(std::vector<Bytes> parts) {
  const auto sizeOf = [](const Bytes& part) { return part.size(); };
  // There has to be at least one part.
  const size_t largest = std::ranges::max_element(parts, {}, sizeOf)->size();
  if (backEnd != BackEnd::kPlainFiles &&
      std::ranges::count(parts, largest, sizeOf) != std::ssize(parts)) {
    // The host can state only one file size, so parts of different sizes are padded to the same
    // one. Each gets a 'free' box, the largest an empty one: 100 and 60 bytes become 100 + 8 + 0
    // and 60 + 8 + 40, both 108. Growing the largest too means that a difference below 8 bytes can
    // still be made up.
    for (Bytes& part : parts) part = Cat(part, Box("free", Zeros(largest - part.size())));
  }

  std::string list = "XMP4\r\n";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string name = "part" + std::to_string(i) + ".mp4";
    AddFile(name, parts[i]);
    list += name + ";\r\n";
  }
  // The list itself goes to disk with every back end, while the parts go where AddFile puts them.
  return WriteToDisk("list.mzl", Text(list));
}

void* FakeHost::Lookup(void* host, const char* name) {
  const HostTurn turn;
  // Noted before the decision, so names that are withheld appear too.
  HostServices::Host(host).lookups.emplace_back(name);
  const std::string_view wanted = name;
  if (std::ranges::count(HostServices::Host(host).withheld, wanted) != 0) return nullptr;
  if (wanted == "malloc_ex") return reinterpret_cast<void*>(HostServices::Allocate);
  if (wanted == "free_ex") return reinterpret_cast<void*>(HostServices::Release);
  if (wanted == "err_printf_ex") return reinterpret_cast<void*>(HostServices::PrintError);
  // Any other name gets the function that fails the test when it is called.
  return reinterpret_cast<void*>(HostServices::PrintOther);
}

bool FakeHost::New() {
  // Replaces an existing instance, which first has to pass the checks of Free.
  Free();
  instance = CallLibrary(mp4DemuxNew, Lookup, this, &settings);
  return instance != nullptr;
}

void FakeHost::Free() {
  // The member is cleared along with the call, so that no later call uses the freed instance.
  mp4DemuxFree(std::exchange(instance, nullptr));
  EXPECT_EQ(LiveBlocks(), 0u) << "Blocks outlive the instance";
  EXPECT_EQ(OpenHandles(), 0u) << "Handles outlive the instance";
}

int32_t FakeHost::Open(const Path& path, NameWidth width) {
  if (instance == nullptr && !New()) return MP4DMUX_ERROR;
  // The converted name is a temporary that lives until the library call has returned.
  return width == NameWidth::kWide
             ? CallLibrary(mp4DemuxOpenW, instance, nullptr, WideName(path).c_str())
             : CallLibrary(mp4DemuxOpen, instance, nullptr, NarrowName(path).c_str());
}

namespace {

// A record that shows any byte which the library fails to set.
template <typename Record>
Record Soiled() {
  Record record;
  std::memset(&record, 0xEE, sizeof record);
  return record;
}

}  // namespace

file_info_struct FakeHost::FileInfo() const {
  auto info = Soiled<file_info_struct>();
  EXPECT_EQ(mp4DemuxGetFileInfo(instance, &info), MP4DMUX_OK);
  return info;
}

mp4dmux_stream_format_tt FakeHost::Format(int32_t stream) const {
  auto format = Soiled<mp4dmux_stream_format_tt>();
  EXPECT_EQ(mp4DemuxGetStreamFormat(instance, &format, stream), MP4DMUX_OK);
  return format;
}

stream_info_struct FakeHost::Info(int32_t stream) const {
  auto info = Soiled<stream_info_struct>();
  EXPECT_EQ(mp4DemuxGetStreamInfo(instance, &info, stream), MP4DMUX_OK);
  return info;
}

// Empties the list, so that the next call returns only newer messages.
std::vector<std::string> FakeHost::TakeMessages() { return std::exchange(messages, {}); }

size_t FakeHost::LiveBytes() const {
  size_t total = 0;
  for (const auto& [block, size] : blocks) total += size;
  return total;
}

void FakeHost::DisturbHandles() {
  // Moves every open file back to its start, so that a read which relies on an earlier position
  // without seeking gets the wrong bytes.
  for (auto& [number, handle] : handles) handle.position = 0;
}

std::vector<Bytes> BytesOf(const std::vector<Sample>& samples) {
  std::vector<Bytes> bytes;
  for (const Sample& sample : samples) bytes.push_back(sample.bytes);
  return bytes;
}

Receiver::Receiver(FakeHost& owner, bool wantsDirectCopy)
    : bufstream{}, host(owner), directCopy(wantsDirectCopy) {
  // The library knows only the bufstream base; the cast leads back to the receiver. The lambdas
  // capture nothing, as they must to become plain function pointers.
  copyData = [](bufstream* self, const uint8_t* data, uint32_t size) {
    return static_cast<Receiver*>(self)->Copy(data, size);
  };
  queryDirectCopy = [](bufstream* self) -> uint32_t {
    return static_cast<Receiver*>(self)->directCopy ? 0x100 : 0;  // any non-zero answer counts
  };
  putInfo = [](bufstream* self, uint32_t offset, uint32_t infoId, void* info, uint32_t size) {
    EXPECT_EQ(offset, 0u);
    static_cast<Receiver*>(self)->Put(infoId, info, size);
    // Serves push mode only. Fetch calls the same pointer in pull mode, when it has to be one that
    // fills the record.
    return kFailedCall;  // which the library has to ignore
  };
}

uint32_t Receiver::Copy(const uint8_t* data, uint32_t size) {
  const HostTurn turn;
  EXPECT_TRUE(directCopy);
  // A count one short reports the failure, and nothing is kept. An empty copy is exempt, since 0 -
  // 1 would wrap to 0xFFFFFFFF.
  if (size != 0 && host.copy.Strikes()) return size - 1;
  copied.insert(copied.end(), data, data + size);
  return size;
}

void Receiver::Put(uint32_t infoId, const void* info, uint32_t size) {
  const HostTurn turn;
  // Flips hasStamp on each call and tests its old value: the first record of a pair must be the
  // time stamp, which is held until the second brings the sample.
  if (!std::exchange(hasStamp, !hasStamp)) {
    ASSERT_EQ(infoId, uint32_t{TIMESTAMP_INFO_ID});
    ASSERT_EQ(size, 72u);
    pushedStamp = *static_cast<const timestamp_info_struct*>(info);
  } else {
    ASSERT_EQ(infoId, uint32_t{SAMPLE_INFO_ID});
    ASSERT_EQ(size, 82u);
    Take(*static_cast<const sample_info_struct*>(info), pushedStamp);
  }
}

Outcome Receiver::Fetch() {
  auto info = Soiled<sample_info_struct>();
  // Asks for the sample first; its time stamp is fetched only if there is one.
  const uint32_t result =
      CallLibrary([&] { return putInfo(this, 0, SAMPLE_INFO_ID, &info, sizeof info); });
  if (result != 0) {
    EXPECT_EQ(result, kFailedCall);
    return Outcome::kFailed;
  }
  if (info.endOfStream != 0) {
    // The end record must be zero but for endOfStream. As `info` was soiled beforehand, a byte
    // left unset shows in the comparison.
    sample_info_struct end{};
    end.endOfStream = 1;
    EXPECT_EQ(std::memcmp(&info, &end, sizeof end), 0) << "The end record is not blank";
    return Outcome::kEnd;
  }
  auto stamp = Soiled<timestamp_info_struct>();
  EXPECT_EQ(putInfo(this, 0, TIMESTAMP_INFO_ID, &stamp, sizeof stamp), 0u);
  Take(info, stamp);
  return Outcome::kMore;
}

void Receiver::Take(const sample_info_struct& info, const timestamp_info_struct& stamp) {
  constexpr uint32_t kWhole = SAMPLE_FLAG_START | SAMPLE_FLAG_END;
  const uint32_t size = info.size;
  // Both flags are required, so each record has to hold a whole sample, not a piece of one.
  EXPECT_EQ(info.flags & kWhole, kWhole);
  EXPECT_EQ(uint32_t{stamp.size}, size);
  EXPECT_TRUE(info.position == info.position2);

  Sample sample{.flags = info.flags,
                .position = info.position,
                .time = info.time,
                .startTime = stamp.startTime,
                .endTime = stamp.endTime,
                .timeValid = stamp.startTimeValid != 0,
                .info = info,
                .stamp = stamp};
  if (directCopy) {
    EXPECT_TRUE(info.data == nullptr);
    // The bytes arrived through Copy before this record. Taking them out leaves `copied` empty for
    // the next sample.
    EXPECT_EQ(copied.size(), size) << "The bytes copied are not those of one sample";
    sample.bytes = std::exchange(copied, {});
  } else {
    const uint8_t* data = info.data;
    // Copied, so that the sample does not depend on the library's buffer afterwards.
    sample.bytes.assign(data, data + size);
  }
  samples.push_back(std::move(sample));
}

HostParser::HostParser(FakeHost& owner, const ParserOptions& parserOptions)
    : host(owner), options(parserOptions) {
  mp4dmux_parser_settings settings{};
  settings.bufferSize = options.bufferSize;
  settings.pullMode = options.pull;
  settings.inbandVideoHeaders = options.inbandVideoHeaders;
  settings.adtsHeaders = options.adtsHeaders;
  settings.convertPcm = options.convertPcm;
  number = CallLibrary(mp4DemuxNewParser, host.instance, &settings);
  // Read back after the call, to hold the value that the library left in the settings.
  bufferSize = settings.bufferSize;
}

void HostParser::Free() {
  // A number of 0 means that there is no parser, so a second call does nothing.
  if (number != 0) mp4DemuxFreeParser(host.instance, std::exchange(number, 0));
}

int32_t HostParser::Add(int32_t stream) {
  // The library and receiverOf keep this address, so `receivers` must not move its elements as it
  // grows.
  Receiver& receiver = receivers.emplace_back(host, options.directCopy);
  const mp4dmux_stream_settings settings{stream, &receiver};
  const int32_t result = CallLibrary(mp4DemuxAddStream, host.instance, number, &settings);
  // A pull-mode stream whose first seek fails is added all the same, as its user pointer shows.
  if (result == MP4DMUX_OK || receiver.userPointer != nullptr) {
    receiverOf[stream] = &receiver;
    // Step fetches from this one alone, so the stream added last is the one pulled.
    if (options.pull) pulled = &receiver;
  }
  return result;
}

int32_t HostParser::Remove(int32_t stream) {
  // Only the library drops the stream; its receiver stays, along with the samples it has
  // collected.
  const mp4dmux_stream_settings settings{stream, nullptr};
  return mp4DemuxRemoveStream(host.instance, number, &settings);
}

int32_t HostParser::Push() { return CallLibrary(mp4DemuxPush, host.instance, number); }

int32_t HostParser::Wake() { return CallLibrary(mp4DemuxWakeParser, host.instance, number); }

int32_t HostParser::Seek(const SeekRequest& request) {
  // Cleared first, so that nothing of an earlier request is left in the record.
  sought = {};
  sought.parserNumber = number;
  sought.streamNumber = request.stream;
  sought.sampleNumber = request.sample;
  sought.seekTime = request.seconds;
  sought.exactStart = request.exact;
  sought.syncForward = request.syncAfter;
  sought.syncSearch = request.syncBefore;
  const int32_t result = CallLibrary(mp4DemuxSeek, host.instance, &sought);
  if (result == MP4DMUX_OK && !request.syncAfter && !request.syncBefore) {
    // Drops bytes of a sample that the seek cut off, which would otherwise be counted into the
    // next one and fail the size check in Take. Requests with syncAfter or syncBefore leave them
    // alone.
    for (Receiver& receiver : receivers) receiver.copied.clear();
  }
  return result;
}

Outcome HostParser::Step() {
  if (pulled != nullptr) return pulled->Fetch();
  // A positive result means that there may be more, 0 the end and -1 a failure; any lower value
  // fails the test.
  const int32_t consumed = Push();
  EXPECT_GE(consumed, -1);
  if (consumed < 0) return Outcome::kFailed;
  return consumed == 0 ? Outcome::kEnd : Outcome::kMore;
}

// Returns kEnd or kFailed, and takes at least one step even at the end.
Outcome HostParser::ReadAll() {
  Outcome outcome = Step();
  while (outcome == Outcome::kMore) outcome = Step();
  return outcome;
}

}  // namespace test
