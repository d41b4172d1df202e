// Moves a parser through its input, for a host that pushes or one that fetches.
#include <algorithm>

#include "api/parser_record.h"

int32_t MP4ParserRecord::Push() { return CheckAwake() ? PushChunk(false) : -1; }

// Offers the engine the buffered bytes until it takes some. It may need more than one chunk to see
// a whole NAL unit; once no more bytes come it has taken all that it can. An empty sample is
// progress without bytes, with which only a fetch can be content.
int32_t MP4ParserRecord::PushChunk(bool fetching) try {
  uint64_t wanted = kChunkSize;
  constexpr size_t kNone = SIZE_MAX;
  size_t refused = kNone;  // the size of the last offer, if nothing came of it
  while (!input.error && !input.endOfData) {
    if (wanted > input.Capacity() && !input.Widen(wanted)) return -1;
    if (input.Buffered().size() < wanted && (!input.MakeRoom(wanted) || !input.Refill())) {
      return -1;
    }

    const auto offer = input.Buffered().first(std::min<size_t>(wanted, input.Buffered().size()));
    if (offer.size() == refused) {  // the same bytes again
      wanted = kChunkSize;
      refused = kNone;
      SwitchToNextFileOnPush();
      continue;
    }
    uint32_t consumed = 0;
    sampleBegun = false;
    const MP4ListFile& file = input.CurrentFile();
    const Status status =
        file.demuxer->PushData(engineParserNumber, input.FileOffset(), offer.data(),
                               static_cast<uint32_t>(offer.size()), &consumed);
    if (status == MP4_STATUS_NO_MEMORY) host.Fail("Unable to allocate memory to convert a sample");
    if (input.error || (status != MP4_STATUS_OK && status != MP4_STATUS_END_OF_DATA)) return -1;
    if (consumed != 0 || (fetching && sampleReady)) {
      input.Advance(consumed);
      return static_cast<int32_t>(std::min<uint32_t>(consumed, INT32_MAX));
    }

    refused = kNone;
    if (sampleBegun) {
      wanted = kChunkSize;
    } else if (status == MP4_STATUS_END_OF_DATA) {
      wanted = kChunkSize;
      SwitchToNextFileOnPush();
    } else {
      wanted = offer.size() + kChunkSize;
      refused = offer.size();
    }
  }
  return input.error ? -1 : 0;
} catch (...) {
  // A callback has thrown. To offer the piece again would repeat bytes, or convert them twice.
  input.error = true;
  return -1;
}

void MP4ParserRecord::SwitchToNextFileOnPush() {
  const size_t next = input.CurrentFileIndex() + 1;
  input.endOfData = next == list.files.size();
  if (input.endOfData) return;

  // A part that ends inside a sample loses that sample. If the host has been copied its start, it
  // would take that for the start of the next.
  input.error = std::ranges::any_of(streamSlots, [](const MP4StreamSlot& slot) {
    return slot.sampleOpen && slot.directCopy && slot.pcmConverter == nullptr;
  });
  DropOpenSamples();
  if (input.error || !input.SwitchFile(next)) return;
  if (list.files[next].demuxer->FlushParser(engineParserNumber) < 0) {
    input.error = true;
    host.Fail("Unable to reset parser");
    return;
  }
  input.SetPosition(next, list.files[next].mediaDataStart);
}

bool MP4ParserRecord::Fetch(uint32_t infoId, void* info, uint32_t size) {
  if (info == nullptr) return false;
  if (infoId == SAMPLE_INFO_ID && size == sizeof pullSample) {
    return FetchSample(*static_cast<sample_info_struct*>(info));
  }
  if (infoId != TIMESTAMP_INFO_ID || size != sizeof pullStamp) return false;
  *static_cast<timestamp_info_struct*>(info) = pullStamp;
  return true;
}

bool MP4ParserRecord::FetchSample(sample_info_struct& sample) {
  if (!CheckAwake()) return false;
  while (!sampleReady && !input.endOfData) {
    if (PushChunk(true) < 0) return false;
  }
  if (input.endOfData) {
    sample = {};
    sample.endOfStream = 1;
  } else {
    sample = pullSample;
  }
  sampleReady = false;
  return true;
}
