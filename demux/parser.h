#pragma once

#include <cstdint>

#include "demux/dispatcher.h"
#include "demux/stream_info.h"

// One independent reading of a file: its own copies of the streams, and its place in the index.
class CMP4Parser {
 public:
  CMP4Parser(const demux_mp4::CStreamInfoCollector& originals, SampleIndexView index,
             MP4ParserOptions options);

  Status AttachDeliverer(uint32_t trackId, IMP4DataDeliverer* deliverer);
  Status PushData(uint64_t filePosition, uint8_t* data, uint32_t size, uint32_t* consumed) {
    return dispatcher.Push(filePosition, data, size, consumed);
  }
  Status Seek(MP4SeekRequest* request);
  Status SeekToSync(MP4SeekRequest* request);
  void Reset() { streams.Clear(); }
  void Flush();

 private:
  demux_mp4::CStreamInfoCollector streams;
  CMP4SendDataDispatcher dispatcher;
};
