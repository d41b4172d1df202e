// Times the library beside libavformat and a plain read. scripts/bench makes the files and runs it.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "bench/awkward_files.h"
#include "bench/contenders.h"

namespace {

using Path = const std::string&;
using Trial = std::function<double()>;  // gives the milliseconds of the work that counts

// Rounds that count, besides the one for warming. An odd number leaves a single middle value for
// the median.
constexpr int kRounds = 9;
// The row titles in main and ShowAwkwardShape say 2,000 in words, so they have to change with
// this.
constexpr int kSeeks = 2000;

double Time(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The two take turns, after a round that warms the page cache.
std::pair<double, double> Medians(const Trial& first, const Trial& second) {
  std::vector<double> times[2];
  for (int round = 0; round <= kRounds; ++round) {
    times[0].push_back(first());
    times[1].push_back(second());
  }
  // Entry 0 is the warming round. It stays in front, outside the sort, and the median is taken
  // from the rest: with 9 rounds that is index 1 + 4 = 5, which has four times below it and four
  // above.
  for (std::vector<double>& list : times) std::sort(list.begin() + 1, list.end());
  return {times[0][1 + kRounds / 2], times[1][1 + kRounds / 2]};
}

void Compare(const char* work, const Trial& ours, const char* rival, const Trial& theirs) {
  const auto [our, their] = Medians(ours, theirs);
  // The last column is the first time over the second, so below 1 the first trial was faster: 5 ms
  // against 20 ms prints 0.25.
  std::printf("| %s | %.1f ms | %s: %.1f ms | %.2f |\n", work, our, rival, their, our / their);
}

template <typename Contender>
Trial Open(Path path) {
  return [=] {
    // Lives outside the timed work, so that closing the file and freeing the index happen after
    // the clock is read. The capture by value copies the string behind `path`, and the trial may
    // outlive its argument.
    std::optional<Contender> contender;
    return Time([&] { contender.emplace(path); });
  };
}

Trial OpenWithHostAllocator(Path path) {
  return [=] {
    std::optional<Library> library;
    return Time([&] { library.emplace(path, true); });
  };
}

Trial Push(Path path, uint32_t bufferSize, bool directCopy) {
  // `expected` is counted once, when the trial is made, and not in the timed rounds. Both
  // demultiplexers must agree on the number of samples, or the program ends.
  return [=, expected = Libavformat(path).ReadAll()] {
    Library library(path);
    return Time([&] { Require(library.PushAll(bufferSize, directCopy) == expected, "counting"); });
  };
}

Trial ReadPackets(Path path) {
  return [=] {
    Libavformat rival(path);
    return Time([&] { rival.ReadAll(); });
  };
}

Trial ReadBytes(Path path) {
  return [=] { return Time([&] { ReadPlainly(path); }); };
}

// Calls `seek` with places in a stream, as fractions of its length; always the same ones.
void AtRandomPlaces(const auto& seek) {
  // The fixed seed gives both sides of a comparison, and every round, the same sequence of places.
  // The range stays clear of the very start and end of the stream.
  std::mt19937 random(1);
  std::uniform_real_distribution place(0.001, 0.999);
  for (int i = 0; i < kSeeks; ++i) seek(place(random));
}

struct SeekKind {
  int32_t stream = 0;
  bool byTime = false;
  bool syncQuery = false;
  bool withSetUp = false;  // of the tables that the first search builds
};

Trial Seeks(Path path, SeekKind kind) {
  return [=] {
    Library library(path);
    const stream_info_struct stream = library.Stream(kind.stream);
    const auto seekTo = [&](double place) {
      mp4dmux_seek_info seek{};
      // The number is filled in for both kinds of seek, and the time stays 0 unless the seek is by
      // time. In a stream of 3,000 samples the place 0.5 gives sample 1,500.
      seek.sampleNumber = static_cast<int64_t>(place * static_cast<double>(stream.sampleCount));
      seek.seekTime = kind.byTime ? place * stream.duration : 0;
      seek.syncSearch = kind.syncQuery;
      library.Seek(seek);
    };
    // The seek to the middle makes the library build its search tables now, so the timed seeks
    // below find them ready. Their cost is added back only where `withSetUp` asks for it.
    const double setUp = Time([&] {
      library.Pull(kind.stream);
      seekTo(0.5);
    });
    return Time([&] { AtRandomPlaces(seekTo); }) + (kind.withSetUp ? setUp : 0);
  };
}

Trial RivalSeeks(Path path) {
  // The length comes from the library's own stream information, so that equal fractions mean equal
  // times for both contenders.
  return [=, duration = double{Library(path).Stream(0).duration}] {
    Libavformat rival(path);
    return Time([&] { AtRandomPlaces([&](double place) { rival.Seek(place * duration); }); });
  };
}

double PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  // Skips word by word to the label of the peak resident size, whose value follows in units of
  // 1024 bytes. If the label is not found, the stream has failed by then, and the check below ends
  // the program.
  while (status >> word && word != "VmHWM:") {
  }
  double kibibytes = 0;
  Require(static_cast<bool>(status >> kibibytes), "reading the peak memory");
  return kibibytes * 1024;
}

// Runs in a process of its own, whose peak no other work has raised. `work` gives its samples.
double PeakBytesPerSample(const auto& work) {
  int channel[2];
  Require(pipe(channel) == 0, "pipe");
  double result = 0;
  // The peak of a process never falls, so each measurement needs a fresh one. The child subtracts
  // what it had before the work: a rise of 48,000,000 bytes over 1,000,000 samples gives 48.
  if (fork() == 0) {
    const double before = PeakResidentBytes();
    const auto samples = static_cast<double>(work());
    result = (PeakResidentBytes() - before) / samples;
    // Unlike exit, _exit does not flush the output buffers copied from the parent, so no row can
    // be printed twice.
    _exit(write(channel[1], &result, sizeof result) < 0);
  }
  // The parent has to close its writing end before it reads. Otherwise a child that died without
  // an answer would leave the read waiting forever, instead of returning 0 and failing the check.
  close(channel[1]);
  Require(read(channel[0], &result, sizeof result) == sizeof result, "measuring memory");
  close(channel[0]);
  wait(nullptr);
  return result;
}

void CompareMemory(const char* name, Path path) {
  const double our = PeakBytesPerSample([&] {
    Library library(path);
    const uint64_t samples = library.PushAll(0, false);
    // Seeking by time after the push brings the tables for searching into the peak as well, not
    // only the index and the buffers.
    library.Pull(0);
    mp4dmux_seek_info byTime{};
    byTime.seekTime = 1;
    library.Seek(byTime);
    return samples;
  });
  const double their = PeakBytesPerSample([&] { return Libavformat(path).ReadAll(); });
  std::printf("| peak memory a sample, %s | %.0f B | libavformat: %.0f B | %.2f |\n", name, our,
              their, our / their);
}

// Linear work takes ten times as long on the whole file, a binary search hardly longer.
void ShowGrowth(const char* work, Path whole, Path tenth, const auto& trial) {
  // Here both columns are this library, on the whole file and on the tenth, so the ratio is the
  // growth: near 10 for linear work, near 1 for constant work.
  Compare(work, trial(whole), "a tenth of the file", trial(tenth));
}

void ShowSeekGrowth(const char* work, Path whole, Path tenth, SeekKind kind) {
  ShowGrowth(work, whole, tenth, [kind](Path path) { return Seeks(path, kind); });
}

void ShowAwkwardShape(const std::string& shape, auto write, const std::string& how, SeekKind kind) {
  // Every shape reuses these two names and overwrites the files of the one before. That works
  // because ShowGrowth runs its trials to the end before it returns; a trial kept for later would
  // open another shape.
  const std::string whole = write("awkward.mp4", 1'000'000);
  const std::string tenth = write("awkward_tenth.mp4", 100'000);
  ShowGrowth(("open, " + shape).c_str(), whole, tenth, Open<Library>);
  ShowSeekGrowth(("2,000 " + how + ", " + shape).c_str(), whole, tenth, kind);
}

}  // namespace

int main(int argc, char** argv) {
  Require(argc == 2, "usage: bench FOLDER");
  // All file names below are relative, and the awkward files are written into this folder too.
  std::filesystem::current_path(argv[1]);
  // Line buffering shows each row as soon as it is measured, even when the output goes to a file,
  // and leaves no finished row in the buffer when a measurement forks.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string a = "a.mp4";
  const std::string tenth = "a_tenth.mp4";
  const std::string b = "b.mp4";
  const std::string c = "c.mp4";
  const char* const rival = "libavformat";

  std::puts("| work | this library | compared with | ratio |\n|---|--:|--:|--:|");
  CompareMemory("A", a);
  CompareMemory("B", b);
  Compare("open A", Open<Library>(a), rival, Open<Libavformat>(a));
  Compare("open B", Open<Library>(b), rival, Open<Libavformat>(b));
  Compare("open A, host's allocator", OpenWithHostAllocator(a), rival, Open<Libavformat>(a));
  Compare("open B, host's allocator", OpenWithHostAllocator(b), rival, Open<Libavformat>(b));
  Compare("push all of A, `bufferSize` 256 KiB", Push(a, 256 * 1024, false), rival, ReadPackets(a));
  Compare("push all of A, `bufferSize` 0", Push(a, 0, false), rival, ReadPackets(a));
  Compare("push all of B, `bufferSize` 0", Push(b, 0, false), rival, ReadPackets(b));
  Compare("push all of C, direct copy", Push(c, 0, true), "plain read", ReadBytes(c));
  Compare("push all of C, gathered", Push(c, 0, false), "plain read", ReadBytes(c));
  Compare("push all of C, gathered", Push(c, 0, false), rival, ReadPackets(c));
  // The set-up is charged to the library here, against a rival whose opening is not timed. The
  // growth rows further down leave it out, to show the searches alone.
  Compare("2,000 video seeks in A by number", Seeks(a, {.withSetUp = true}), rival, RivalSeeks(a));
  Compare("2,000 video seeks in A by time", Seeks(a, {.byTime = true, .withSetUp = true}), rival,
          RivalSeeks(a));

  ShowGrowth("open A", a, tenth, Open<Library>);
  ShowGrowth("push all of A", a, tenth, [](Path path) { return Push(path, 0, false); });
  ShowSeekGrowth("2,000 video seeks in A by number", a, tenth, {});
  ShowSeekGrowth("2,000 video seeks in A by time", a, tenth, {.byTime = true});
  ShowSeekGrowth("2,000 audio seeks in A by time", a, tenth, {.stream = 1, .byTime = true});
  ShowAwkwardShape("one sync sample", WriteSingleGop, "sync queries", {.syncQuery = true});
  ShowAwkwardShape("one field a sample", WriteFieldPerSample, "seeks by time", {.byTime = true});
  ShowAwkwardShape("PCM", WritePcm, "seeks by frame", {});
}
