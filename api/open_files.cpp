// Has the engine open the listed files.
#include <algorithm>
#include <cstring>

#include "api/file_list.h"
#include "api/parser_input.h"
#include "spl/saturate.h"

namespace {

// Lets the engine read one file while it opens it.
class MP4DataReader final : public IMP4DataReader {
 public:
  explicit MP4DataReader(ParserInput& source) : input(source) {}

  uint64_t GetSize() override { return input.CurrentFile().fileSize; }

  Status Seek(uint64_t position) override {
    return input.MoveTo(position) ? MP4_STATUS_OK : MP4_STATUS_INVALID_ARGUMENT;
  }

  void ExpectReads(uint64_t position, uint64_t size) override {
    expectedFirst = position;
    expectedEnd = SPL::SaturatingAdd(position, size);
  }

  // The file may end among the bytes asked for; the rest are 0 then. If it ends before them, the
  // host is spared a seek whose refusal would look like an I/O error.
  Status Read(uint8_t* buffer, int32_t size, uint64_t position, uint32_t* bytesRead) override {
    *bytesRead = 0;
    if (size < 1 || position >= GetSize()) return MP4_STATUS_INVALID_ARGUMENT;
    // Past the bytes asked for, the input reads ahead only as far as the next reads are expected.
    const uint64_t end = SPL::SaturatingAdd(position, static_cast<uint64_t>(size));
    const bool expected = position >= expectedFirst && position < expectedEnd;
    input.ReadNoFurtherThan(expected ? std::max(end, expectedEnd) : end);
    if (!input.MoveTo(position)) return MP4_STATUS_INVALID_ARGUMENT;

    std::span wanted(buffer, static_cast<size_t>(size));
    while (!wanted.empty()) {
      if (input.Buffered().empty() && !input.Refill()) return MP4_STATUS_INVALID_ARGUMENT;
      const size_t count = std::min(wanted.size(), input.Buffered().size());
      if (count == 0) break;
      std::memcpy(wanted.data(), input.Buffered().data(), count);
      input.Advance(count);
      wanted = wanted.subspan(count);
      *bytesRead += static_cast<uint32_t>(count);
    }
    std::ranges::fill(wanted, 0);
    return *bytesRead != 0 ? MP4_STATUS_OK : MP4_STATUS_INVALID_ARGUMENT;
  }

 private:
  ParserInput& input;
  uint64_t expectedFirst = 0;
  uint64_t expectedEnd = UINT64_MAX;
};

bool OpenListFile(const Host& host, MP4ListFile& file) {
  file.demuxer.reset(CreateDemuxer());
  if (!file.demuxer) return host.Fail("Unable to create a mp4 demuxer instance");

  ParserInput input(host, {&file, 1}, ParserInput::Extent::kWholeFile);
  MP4DataReader reader(input);
  const MP4DemuxerFlags flags = {.stopAtMediaData = host.settings.stopAtMediaData};
  const MP4OpenOptions options = {.avcFullFrameRate = 1, .avcStartCodes = 1, .reserved2 = 1};
  MP4FileInfo summary;
  if (file.demuxer->Init(&flags, &host.callbacks) < 0 ||
      !input.Open(host.settings.openBufferSize, 0) || file.demuxer->Open(&reader, &options) < 0 ||
      file.demuxer->GetFileInfo(&summary) < 0) {
    return false;
  }
  if (input.error) return false;  // the engine does without some samples that it cannot read

  file.mediaDataStart = summary.mediaDataStart;
  file.mediaDataLast = summary.mediaDataStart + summary.mediaDataSize - 1;
  file.duration = summary.duration;
  for (const MP4TrackSummary& track : summary.tracks) {
    file.largestSample =
        std::max({file.largestSample, track.maxSampleSize, track.maxFragmentSampleSize});
  }
  return true;
}

bool DescribeStreams(const Host& host, MP4ListFile& file) {
  uint32_t count = 0;
  if (file.demuxer->GetStreamCount(&count) < 0 || count == 0) return false;
  file.streams = {host.callbacks, std::min<size_t>(count, kMaxStreams)};
  if (!file.streams) return false;

  for (uint32_t i = 0; i < count && file.streamCount < kMaxStreams; ++i) {
    MP4StreamDescription description;
    if (file.demuxer->GetStreamInfo(i, &description) < 0) return false;
    if (!MP4StreamRecord::IsReported(description)) continue;
    if (!file.streams[file.streamCount++].Describe(host, description)) return false;
  }
  return true;
}

}  // namespace

bool OpenAllListFiles(const Host& host, FileList& list) {
  const Status status = GuardAllocation([&] {
    for (MP4ListFile& file : list.files) {
      if (!OpenListFile(host, file) || !DescribeStreams(host, file)) return MP4_STATUS_FAILED;
    }
    return list.files[0].streamCount != 0 ? MP4_STATUS_OK : MP4_STATUS_FAILED;
  });
  return status == MP4_STATUS_OK || host.Fail("Unknown file type");
}
