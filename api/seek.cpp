/*
 * Translates a sample number counted through all open files into one file and a number within it,
 * has that file's demuxer seek, and moves the input there. Answers are counted through all files
 * again. A search for a sync sample only fills in the answer and leaves the input where it is.
 */
#include "api/parser_record.h"
#include "api/ticks.h"

namespace {

uint64_t SampleCount(const MP4ListFile& file, size_t streamNumber) {
  return streamNumber < file.streamCount ? file.streams[streamNumber].format.sampleCount : 0;
}

void Answer(mp4dmux_seek_info& seek, const MP4SeekRequest& request, uint32_t samplesBefore) {
  seek.startSample = samplesBefore + request.syncPresentationNumber;
  seek.startDecodeSample = samplesBefore + request.syncDecodeNumber;
  seek.startTime = RoundedTicks(request.syncTime);  // as the samples are stamped
  seek.foundSample = samplesBefore + request.presentationNumber;
  seek.foundDecodeSample = samplesBefore + request.decodeNumber;
  seek.foundTime = RoundedTicks(request.time);
}

}  // namespace

bool MP4ParserRecord::Seek(mp4dmux_seek_info& seek) {
  // A negative number becomes a huge one here and fails the range check.
  const auto stream = static_cast<size_t>(seek.streamNumber);
  if (stream >= StreamCount()) return host.Fail("Invalid stream number");
  if (!CheckAwake()) return false;
  const auto wanted = static_cast<uint64_t>(seek.sampleNumber);
  if (seek.sampleNumber < 0 || wanted >= list.Total(stream).sampleCount) {
    return host.Fail("Invalid seek sample");
  }

  size_t part = 0;
  uint64_t rest = wanted;
  // With files of 100 and 50 samples, number 120 ends in part 1 with a rest of 20, and 100 is
  // added to the answers. Files without samples of the stream are passed over.
  for (; part < list.files.size() && rest >= SampleCount(list.files[part], stream); ++part) {
    rest -= SampleCount(list.files[part], stream);
  }
  if (part == list.files.size()) return host.Fail("Invalid sample number");

  IMP4Demuxer& demuxer = *list.files[part].demuxer;
  MP4SeekRequest request = {.trackId = streamSlots[stream].trackId,
                            .sampleNumber = rest,
                            .time = seek.seekTime > 0 ? seek.seekTime : 0,
                            .forward = seek.syncForward,
                            .backward = seek.syncSearch,
                            .exact = seek.exactStart};
  if (request.forward != 0 || request.backward != 0) {
    if (demuxer.SeekToSync(engineParserNumber, &request) < 0) return false;
  } else {
    if (demuxer.Seek(engineParserNumber, &request) < 0) return host.Fail("Unable to find sample");
    // Dropped only once the engine has found the sample, so a failed search leaves delivery
    // undisturbed.
    DropOpenSamples();
    sampleReady = false;
    if (!input.SetPosition(part, request.exact != 0 ? request.fileOffset : request.syncOffset)) {
      return false;
    }
  }
  Answer(seek, request, static_cast<uint32_t>(wanted - rest));
  return true;
}
