// Fails the n-th call of each service of the host, for every n. The library's call during which
// that happens must say so, and when it is made again all must go on as if nothing had happened.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "spl/allocation.h"
#include "tests/robustness/recordings.h"

namespace test {
namespace {

enum class Service { kMalloc, kNew, kOpen, kRead, kSeek, kCopy };
constexpr const char* kServiceNames[] = {"Malloc", "New", "Open", "Read", "Seek", "Copy"};

// What a host has learnt from a recording.
struct Reading {
  struct Delivery {
    Bytes bytes;
    uint32_t flags;
    int64_t time;
    bool operator==(const Delivery&) const = default;
  };
  using Pass = std::vector<std::vector<Delivery>>;  // by stream

  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint64_t, double>> descriptions;
  Bytes metadata;
  Pass fromStart;
  Pass afterSeek;
};

bool IsStartOf(const Reading::Pass& part, const Reading::Pass& whole) {
  return std::ranges::equal(part, whole, [](const auto& few, const auto& all) {
    return few.size() <= all.size() && std::equal(few.begin(), few.end(), all.begin());
  });
}

class FailingHost : public testing::TestWithParam<std::tuple<Recording, Service>> {
 protected:
  FailingHost() {
    // Small reads make for many of them, and for samples in several pieces.
    host.settings.openBufferSize = 100;
    host.maxRead = 70;
    operatorNew = {};
    g_operatorNewFunction = [](size_t size) {
      return IsLibraryRunning() && operatorNew.Strikes() ? nullptr : std::malloc(size);
    };
  }
  ~FailingHost() override { g_operatorNewFunction = std::malloc; }

  // Makes a call, which tells whether it succeeded, and holds that against what the host did.
  bool Call(const char* name, auto call, bool mayAbsorb = false) {
    const size_t failures = fault.failures;
    const bool succeeded = call();
    const bool struck = fault.failures != failures;
    const bool explained = !host.TakeMessages().empty();
    EXPECT_TRUE(succeeded != struck || (succeeded && mayAbsorb))
        << name << (succeeded ? " hid the failure" : " failed without cause");
    EXPECT_TRUE(succeeded ? !explained : explained || IsSilent(name))
        << name << (succeeded ? " succeeded with a message" : " failed without a message");
    return succeeded;
  }

  void CallUntilDone(const char* name, auto call, bool mayAbsorb = false) {
    if (!Call(name, call, mayAbsorb)) {
      ASSERT_TRUE(Call(name, call)) << name << " keeps failing";
    }
  }

  // A host knows of its own I/O errors, and cannot be told anything before there is an instance.
  bool IsSilent(std::string_view name) const {
    switch (service) {
      case Service::kMalloc: return name == "new";
      case Service::kNew:
      case Service::kCopy: return false;
      default: return name != "open";
    }
  }

  void Describe(Reading& reading) {
    for (int32_t stream = 0; stream < host.FileInfo().streamCount; ++stream) {
      const stream_info_struct info = host.Info(stream);
      reading.descriptions.emplace_back(+info.formatCode, +info.width, +info.sampleRate,
                                        +info.sampleCount, +info.duration);
    }
    uint32_t length = 0;
    reading.metadata.resize(100);
    mp4DemuxGetUVMetaData(host.instance, reading.metadata.data(), 100, &length);
  }

  // Reads to the end, with a sleep on the way, or to a failure. Tells which.
  bool ReadOn(HostParser& parser, int32_t streams, Reading::Pass& pass) {
    Outcome outcome = Outcome::kMore;
    for (int steps = 1; outcome == Outcome::kMore; ++steps) {
      Call("step", [&] { return (outcome = parser.Step()) != Outcome::kFailed; });
      if (steps != 2) continue;
      EXPECT_EQ(parser.Sleep(), MP4DMUX_OK);
      CallUntilDone("wake", [&] { return parser.Wake() == MP4DMUX_OK; });
    }
    pass.clear();
    for (int32_t stream = 0; stream < streams; ++stream) {
      pass.emplace_back();
      for (const Sample& sample : std::exchange(parser[stream].samples, {})) {
        pass.back().push_back({sample.bytes, sample.flags, sample.time});
      }
    }
    return outcome == Outcome::kEnd;
  }

  // With `expected`, also checks the reading against that.
  void Read(const ParserOptions& options, Reading& reading, const Reading* expected) {
    ASSERT_NO_FATAL_FAILURE(CallUntilDone("new", [&] { return host.New(); }));
    // A probe that gets no memory leaves a description less complete.
    const bool mayAbsorb = service == Service::kMalloc || service == Service::kNew;
    ASSERT_NO_FATAL_FAILURE(CallUntilDone(
        "open", [&] { return host.Open(path) == MP4DMUX_OK; }, mayAbsorb));
    Describe(reading);

    std::unique_ptr<HostParser> parser;
    ASSERT_NO_FATAL_FAILURE(CallUntilDone("new parser", [&] {
      parser = std::make_unique<HostParser>(host, options);
      return parser->number != 0;
    }));
    const int32_t streams = options.pull ? 1 : host.FileInfo().streamCount;
    for (int32_t stream = 0; stream < streams; ++stream) {
      ASSERT_NO_FATAL_FAILURE(CallUntilDone("add", [&] {
        return parser->Remove(stream) == MP4DMUX_OK && parser->Add(stream) == MP4DMUX_OK;
      }));
    }

    const auto check = [&](Reading::Pass Reading::*pass) {
      const bool ended = ReadOn(*parser, streams, reading.*pass);
      if (expected != nullptr) {
        EXPECT_TRUE(ended ? reading.*pass == expected->*pass
                          : IsStartOf(reading.*pass, expected->*pass));
      }
      return ended;
    };
    const auto seekAndCheck = [&] {
      CallUntilDone("seek", [&] { return parser->Seek({.sample = 3}) == MP4DMUX_OK; });
      return check(&Reading::afterSeek);
    };
    check(&Reading::fromStart);
    EXPECT_TRUE(seekAndCheck() || seekAndCheck());
    if (expected != nullptr) {
      EXPECT_EQ(reading.descriptions, expected->descriptions);
      EXPECT_EQ(reading.metadata, expected->metadata);
    }
  }

  Fault& FaultOfService() {
    Fault* const faults[] = {&host.allocation, &operatorNew, &host.open,
                             &host.read,       &host.seek,   &host.copy};
    return *faults[static_cast<int>(service)];
  }

  static inline Fault operatorNew;
  FakeHost host;
  const Path path = std::get<0>(GetParam()).AddTo(host);
  const Service service = std::get<1>(GetParam());
  Fault& fault = FaultOfService();
};

TEST_P(FailingHost, IsReportedAndGotOver) {
  size_t failures = 0;
  for (ParserOptions options : kDeliveryModes) {
    options.inbandVideoHeaders = options.adtsHeaders = options.convertPcm = true;
    Reading expected;
    const size_t callsBefore = fault.calls;
    ASSERT_NO_FATAL_FAILURE(Read(options, expected, nullptr));
    ASSERT_EQ(expected.fromStart[0].size(), std::get<0>(GetParam()).samples[0].size());

    const size_t calls = fault.calls - callsBefore;
    for (size_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << options << ", call " << n << " of " << calls);
      fault.FailAt(n);
      Reading reading;
      Read(options, reading, &expected);
      host.Free();  // which looks for blocks and handles that are left
      ASSERT_EQ(fault.failures, ++failures);
      ASSERT_FALSE(HasFailure());
    }
  }
  EXPECT_GT(failures, 0U);
}

INSTANTIATE_TEST_SUITE_P(Sweep, FailingHost,
                         testing::Combine(testing::ValuesIn(Recordings()),
                                          testing::Values(Service::kMalloc, Service::kNew,
                                                          Service::kOpen, Service::kRead,
                                                          Service::kSeek, Service::kCopy)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "_" +
                                  kServiceNames[static_cast<int>(std::get<1>(test.param))];
                         });

}  // namespace
}  // namespace test
