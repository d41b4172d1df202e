// The whole library through its public header. Every input is opened, described and read to its
// end; then its script makes further calls in any order, while one service of the host may fail.

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "fuzz/require.h"
#include "fuzz/script.h"
#include "fuzz/strict_host.h"

namespace fuzz {
namespace {

// Open accepts no more streams than this. mostSamples has an entry for each, and a parser's
// receivers one beyond, so a stream number equal to the count can still be used as an index.
constexpr int32_t kMaxStreams = 64;
// The list of ListName names two parts, and the host serves the same bytes for either, so the
// bounds on reading and on memory double.
constexpr size_t kListedParts = 2;

// A bufstream that checks the samples that come through it.
class Receiver : public bufstream {
 public:
  // What the receivers of one parser have been given.
  struct Intake {
    size_t samples = 0;
    std::span<uint8_t> kept;  // if there is room, the bytes of the latest sample that has any
    size_t keptSize = 0;
  };

  // Starting from a blank receiver drops the counts and the half-read pair of an earlier use. It
  // also clears userPointer, by which Parser::Add sees whether the stream is to be pulled.
  void Prepare(StrictHost& owner, Intake& shared, bool wantsDirectCopy) {
    *this = {};
    host = &owner;
    intake = &shared;
    directCopy = wantsDirectCopy;
    copyData = [](bufstream* self, const uint8_t* data, uint32_t size) {
      return static_cast<Receiver*>(self)->Copy(data, size);
    };
    queryDirectCopy = [](bufstream* self) -> uint32_t {
      return static_cast<Receiver*>(self)->directCopy;
    };
    putInfo = [](bufstream* self, uint32_t, uint32_t infoId, void* info, uint32_t) {
      static_cast<Receiver*>(self)->Put(infoId, info);
      return 0U;
    };
  }

  // As the result of a push: positive for a sample, 0 at the end, -1 on failure.
  int32_t Fetch() {
    // Take compares the sample's size with stamp, so the times must be there before it runs. At
    // the end of the stream they are not asked for.
    sample_info_struct sample;
    if (putInfo(this, 0, SAMPLE_INFO_ID, &sample, sizeof sample) != 0) return -1;
    if (sample.endOfStream != 0) return 0;
    Require(putInfo(this, 0, TIMESTAMP_INFO_ID, &stamp, sizeof stamp) == 0, "a sample has times");
    Take(sample);
    return 1;
  }

  size_t samples = 0;  // that this stream has been given

 private:
  uint32_t Copy(const uint8_t* data, uint32_t size) {
    Require(directCopy, "bytes are copied only on request");
    // A failed copy shows as one byte too few. Size 0 is left out because 0 - 1 would wrap to the
    // largest uint32_t.
    if (size != 0 && host->Fails(Service::kCopy)) return size - 1;
    Touch(data, size);
    copied += size;
    return size;
  }

  void Put(uint32_t infoId, const void* info) {
    // The first record after Prepare has to be a time and the next a sample, so that stamp belongs
    // to the sample that Take gets.
    stamped = !stamped;
    Require(infoId == (stamped ? TIMESTAMP_INFO_ID : SAMPLE_INFO_ID), "records come in pairs");
    if (stamped) {
      stamp = *static_cast<const timestamp_info_struct*>(info);
    } else {
      Take(*static_cast<const sample_info_struct*>(info));
    }
  }

  void Take(const sample_info_struct& sample) {
    constexpr uint32_t kWhole = SAMPLE_FLAG_START | SAMPLE_FLAG_END;
    const uint32_t size = sample.size;
    Require((sample.flags & kWhole) == kWhole && stamp.size == size, "a sample is whole");
    ++intake->samples;
    ++samples;
    // With direct copy the record has no bytes, only the total of earlier copies to be compared
    // with. If a seek drops a sample after 300 bytes and one of 200 follows, copied is 500, which
    // still covers it.
    if (directCopy) {
      // More may have been copied: the start of a sample that a seek abandoned.
      Require(sample.data == nullptr && copied >= size, "a sample is copied before its record");
      copied = 0;
    } else if (size != 0 && size <= intake->kept.size()) {
      std::memcpy(intake->kept.data(), sample.data, size);
      intake->keptSize = size;
    } else {
      Touch(sample.data, size);
    }
  }

  StrictHost* host = nullptr;
  Intake* intake = nullptr;
  bool directCopy = false;
  bool stamped = false;
  uint64_t copied = 0;
  timestamp_info_struct stamp{};
};

// One parser of the host's instance.
class Parser {
 public:
  enum Switch : uint8_t {
    kPull = 1,
    kDirectCopy = 2,
    kAdts = 4,
    kInband = 8,
    kConvertPcm = 16,
    kLargeBuffer = 32,
  };

  explicit Parser(StrictHost& owner) : host(owner) {}

  // The old parser goes first, while its number is still known. Its streams are not carried over:
  // the caller has to add them again.
  void Renew(uint8_t chosen) {
    Free();
    switches = chosen;
    mp4dmux_parser_settings settings{};
    settings.bufferSize = Has(kLargeBuffer) ? 100000 : 1;
    settings.pullMode = Has(kPull);
    settings.adtsHeaders = Has(kAdts);
    settings.inbandVideoHeaders = Has(kInband);
    settings.convertPcm = Has(kConvertPcm);
    number = mp4DemuxNewParser(host.instance, &settings);
  }

  void Free() {
    mp4DemuxFreeParser(host.instance, number);
    number = 0;
    pulled = -1;
  }

  // The library may still hold this receiver from an earlier Add, so the stream is removed before
  // Prepare overwrites it.
  void Add(int32_t stream) {
    Remove(stream);
    Receiver& receiver = receivers[static_cast<size_t>(stream)];
    receiver.Prepare(host, intake, Has(kDirectCopy));
    const mp4dmux_stream_settings settings = {stream, &receiver};
    mp4DemuxAddStream(host.instance, number, &settings);
    if (receiver.userPointer != nullptr) pulled = stream;
  }

  void Remove(int32_t stream) {
    const mp4dmux_stream_settings settings = {stream, nullptr};
    mp4DemuxRemoveStream(host.instance, number, &settings);
    if (pulled == stream) pulled = -1;
  }

  // One push or fetch.
  int32_t Step() {
    // hasFailed stays set once it is, so only the step in which the failure happens has to return
    // -1. A result of -1 without a failure is accepted as well.
    const bool hadFailed = host.hasFailed;
    const int32_t result = pulled >= 0 ? receivers[static_cast<size_t>(pulled)].Fetch()
                                       : mp4DemuxPush(host.instance, number);
    Require(result == -1 || host.hasFailed == hadFailed, "a failure of the host is reported");
    return result;
  }

  bool Has(uint8_t any) const { return (switches & any) != 0; }
  size_t SamplesOf(int32_t stream) const { return receivers[static_cast<size_t>(stream)].samples; }

  int32_t number = 0;
  Receiver::Intake intake;

 private:
  StrictHost& host;
  uint8_t switches = 0;
  int32_t pulled = -1;
  std::array<Receiver, kMaxStreams + 1> receivers;  // one more, for a number out of range
};

class Run {
 public:
  Run(StrictHost& owner, Script& steps, bool listed) : host(owner), script(steps), isList(listed) {}

  void Play(const char* name) {
    if (!Open(name)) return;
    ReadToEnd(parsers[0], script.Byte());
    while (!script.HasEnded()) MakeCall(name);
  }

 private:
  // On failure streamCount and mostSamples keep their old values. After a reopening that fails,
  // the script therefore goes on calling with the earlier stream numbers.
  bool Open(const char* name) {
    const size_t messages = host.messages;
    if (mp4DemuxOpen(host.instance, nullptr, name) != MP4DMUX_OK) {
      Require(host.messages > messages, "a failed open says why");
      return false;
    }
    file_info_struct info;
    Require(mp4DemuxGetFileInfo(host.instance, &info) == MP4DMUX_OK && info.streamCount >= 1 &&
                info.streamCount <= kMaxStreams,
            "an open file has streams");
    streamCount = info.streamCount;
    for (int32_t stream = 0; stream < streamCount; ++stream) {
      mostSamples[static_cast<size_t>(stream)] = MostSamples(Describe(stream));
    }

    std::array<uint8_t, 64> text;
    uint32_t length = 0;
    mp4DemuxGetUVMetaData(host.instance, text.data(), text.size(), &length);
    // The host announces up to 255 bytes more than it has, so the bound allows for them.
    Require(length <= host.file.size() + 255, "metadata is no longer than its file");
    return true;
  }

  // A stream that the library refuses to describe gives an empty format, with no samples. For the
  // others, the buffers are read over their full length, so that a wrong pointer or size can show.
  mp4dmux_stream_format_tt Describe(int32_t stream) const {
    mp4dmux_stream_format_tt format;
    stream_info_struct info;
    if (mp4DemuxGetStreamFormat(host.instance, &format, stream) != MP4DMUX_OK) return {};
    Require(mp4DemuxGetStreamInfo(host.instance, &info, stream) == MP4DMUX_OK, "both describe");
    Touch(format.details, sizeof(mp4dmux_video_details));
    Touch(format.decoderConfig, format.decoderConfigSize);
    Touch(format.rawDecoderConfig, format.rawDecoderConfigSize);
    Touch(info.decoderConfig, info.decoderConfigSize);
    return format;
  }

  // As many samples as a stream announces, or twice as many of a video whose codec can store each
  // field as a sample, where they count frames.
  static uint64_t MostSamples(const mp4dmux_stream_format_tt& format) {
    switch (format.streamType) {
      case MP4DMUX_STREAM_MPEG1_VIDEO:
      case MP4DMUX_STREAM_MPEG2_VIDEO:
      case MP4DMUX_STREAM_MPEG4_VISUAL:
      case MP4DMUX_STREAM_H264: return format.sampleCount * 2;
      default: return format.sampleCount;
    }
  }

  // Pushed from the start and not converted, a sample is the bytes that the push ended with.
  void ReadToEnd(Parser& parser, uint8_t switches) {
    static std::array<uint8_t, 1 << 16> latest;
    parser.Renew(switches);
    // Step fetches from a single stream, so pulling adds only the first.
    const int32_t added = parser.Has(Parser::kPull) ? 1 : streamCount;
    for (int32_t stream = 0; stream < added; ++stream) parser.Add(stream);
    // The comparison needs position to be an offset in the file. When pulling, a step returns 1
    // whatever the sample's size; in a list, position runs on over both parts; the other switches
    // can change the bytes.
    const bool asStored = !isList && !parser.Has(Parser::kPull | Parser::kAdts | Parser::kInband |
                                                 Parser::kConvertPcm);
    Receiver::Intake& intake = parser.intake;
    if (asStored) intake.kept = latest;

    const size_t limit = (host.file.size() + 255) * (isList ? kListedParts : 1);
    size_t position = 0;
    while (true) {
      // Otherwise a push that delivers nothing would be compared with the previous sample.
      intake.keptSize = 0;
      const int32_t consumed = parser.Step();
      if (consumed > 0) position += static_cast<size_t>(consumed);
      Require(position <= limit && intake.samples <= limit, "reading ends with the file");
      if (const size_t size = intake.keptSize; size != 0) {
        // A sample of 20 bytes that ends at position 320 must equal bytes 300 to 319 of the file.
        Require(size <= position && position <= host.file.size() &&
                    std::memcmp(latest.data(), &host.file[position - size], size) == 0,
                "a sample has the file's bytes");
      }
      if (consumed <= 0) break;
    }
    // The script's calls may seek, after which nothing tracks the position. With no room left
    // here, Take only touches the bytes.
    intake.kept = {};
    for (int32_t stream = 0; stream < added; ++stream) {
      Require(parser.SamplesOf(stream) <= mostSamples[static_cast<size_t>(stream)],
              "a stream delivers no more samples than it announces");
    }
  }

  // Bit 0 asks for the exact start, bits 1 and 2 choose the search, and the top three bits the
  // time step. Switches of 0x53 with a place of 200 give an exact start, a forward search and a
  // time of 0.01 * 200 = 2.
  void Seek(const Parser& parser, int32_t stream) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kTimeSteps[] = {
        0, 0, 0.01, 1, 1e18, kInfinity, -1, std::numeric_limits<double>::quiet_NaN()};
    const uint8_t switches = script.Byte();
    const uint8_t place = script.Byte();
    mp4dmux_seek_info seek{};
    seek.parserNumber = parser.number;
    seek.streamNumber = stream;
    // place scales over the whole stream: of 100 samples, 51 gives number 20, and 255 gives 100,
    // the count itself.
    seek.sampleNumber = static_cast<int64_t>(Describe(stream).sampleCount * place / 255);
    seek.exactStart = switches & 1;
    seek.syncForward = (switches & 6) == 2;
    seek.syncSearch = (switches & 6) == 4;
    seek.seekTime = kTimeSteps[switches >> 5] * place;
    const bool hadFailed = host.hasFailed;
    Require(mp4DemuxSeek(host.instance, &seek) != MP4DMUX_OK || host.hasFailed == hadFailed,
            "a failure of the host is reported");
  }

  // The low four bits choose the call, the top bit the parser, and bits 4 to 6 the steps as a
  // power of two. So 0xAD makes up to 1 << 2 = 4 steps with the second parser.
  void MakeCall(const char* name) {
    const uint8_t code = script.Byte();
    Parser& parser = parsers[code >> 7];
    // One number past the last is possible: with two streams, byte 5 gives 5 % 3 = 2, which no
    // stream has.
    const auto stream = [this] { return script.Byte() % (streamCount + 1); };
    switch (code & 15) {
      case 0: break;
      case 1: parser.Renew(script.Byte()); break;
      case 2: parser.Free(); break;
      case 3:
      case 4: parser.Add(stream()); break;
      case 5: parser.Remove(stream()); break;
      case 6:
      case 7: Seek(parser, stream()); break;
      case 8: mp4DemuxSleepParser(host.instance, parser.number); break;
      case 9: mp4DemuxWakeParser(host.instance, parser.number); break;
      case 10: mp4DemuxSetFirstSplitRead(host.instance, parser.number, nullptr); break;
      case 11: mp4DemuxUpdateFilesize(host.instance, parser.number, script.Byte() * 256U); break;
      case 12:
        if (std::exchange(reopened, true)) break;  // opening is slow, and again shows nothing new
        mp4DemuxClose(host.instance);
        for (Parser& closed : parsers) closed.Free();
        Open(name);
        break;
      default:
        for (int steps = 1 << (code >> 4 & 7); steps > 0 && parser.Step() > 0;) --steps;
    }
  }

  StrictHost& host;
  Script& script;
  const bool isList;
  bool reopened = false;
  int32_t streamCount = 0;
  std::array<uint64_t, kMaxStreams> mostSamples{};
  std::array<Parser, 2> parsers = {Parser(host), Parser(host)};
};

const char* ListName() {
  static const ListFile list;
  [[maybe_unused]] static const bool written = [] {
    constexpr std::string_view kText = "XMP4\na;\nb;\n";
    list.Write({reinterpret_cast<const uint8_t*>(kText.data()), kText.size()});
    return true;
  }();
  return list.name.c_str();
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzz;
  if (size < kScriptSize) return 0;
  const std::span input(data, size);
  Script script(input.last(kScriptSize));

  HostOptions options;
  const uint8_t switches = script.Byte();
  const bool isList = (switches & 3) == 3;
  options.stopAtMediaData = (switches & 4) != 0;
  // This byte is used up only if both bits are set; otherwise the next setting gets it.
  options.missingBytes = (switches & 24) == 24 ? script.Byte() : 0;
  options.openBufferSize = script.OneOf({4096U, 70000U, 100U, 7U});
  options.maxRead = script.OneOf<size_t>({SIZE_MAX, SIZE_MAX, 5000, 61});
  options.failing = static_cast<Service>(script.Byte() % 16);  // more often than not, none
  options.failingCall = script.Byte();
  if (isList) options.memoryLimit *= kListedParts;

  const char* const name = isList ? ListName() : "file.mp4";
  StrictHost host(input.first(size - kScriptSize), options);
  // Run is a temporary, gone before host's destructor checks that all blocks and handles were
  // given back.
  if (host.instance != nullptr) Run(host, script, isList).Play(name);
  return 0;
}
