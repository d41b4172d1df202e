/*
 * Declares the engine behind the IMP4Demuxer interface: one Open fills a stream list and a sample
 * index, and up to 32 numbered parsers then work from them.
 */
#pragma once

#include <array>
#include <memory>

#include "demux/interfaces.h"
#include "demux/parser.h"
#include "demux/sample_index.h"
#include "demux/stream_info.h"

// Only declared here, so the destructor has to be defined where the type is complete: the
// unique_ptr below needs that to delete it.
class CMP4MovieParser;

// The engine for one file. It owns what an open builds, and the parsers that share it.
class CMP4Demuxer final : public IMP4Demuxer {
 public:
  CMP4Demuxer();
  ~CMP4Demuxer() override;

  Status Init(const MP4DemuxerFlags* newFlags, const MP4DemuxCallbacks* host) override;
  Status ResetParsers() override;
  Status Close() override;
  Status Open(IMP4DataReader* reader, const MP4OpenOptions* options) override;
  Status GetStreamCount(uint32_t* count) override;
  Status GetStreamInfo(uint32_t index, MP4StreamDescription* description) override;
  // Returns a number from 1 up, or a status if no parser could be made.
  int32_t NewParser(const MP4ParserOptions* options) override;
  Status FreeParser(int32_t number) override;
  Status FlushParser(int32_t number) override;
  Status AttachDeliverer(int32_t number, uint32_t trackId, IMP4DataDeliverer* deliverer) override;
  Status PushData(int32_t number, uint64_t filePosition, uint8_t* data, uint32_t size,
                  uint32_t* consumed) override;
  Status Seek(int32_t number, MP4SeekRequest* request) override;
  Status SeekToSync(int32_t number, MP4SeekRequest* request) override;
  Status GetFileInfo(MP4FileInfo* info) override;
  Status GetUVMetaData(uint32_t* length, uint8_t* buffer, uint32_t bufferSize) override;

  // For the movie parser.
  const MP4DemuxerFlags& GetFlags() const { return flags; }
  // Takes ownership; the stream must not be null.
  void AddStreamInfo(std::unique_ptr<demux_mp4::CStreamInfoBase> stream);

 private:
  std::unique_ptr<CMP4Parser>* FindSlot(int32_t number);
  CMP4Parser* FindParser(int32_t number);

  MP4DemuxerFlags flags;
  MP4DemuxCallbacks callbacks;
  MP4FileInfo fileInfo;
  // Members are destroyed in reverse order, so the parsers and the movie parser go before the
  // index and streams they were given. Keep them declared after these.
  MP4SampleIndex sampleIndex;
  demux_mp4::CStreamInfoCollector streams;
  std::array<std::unique_ptr<CMP4Parser>, 32> parsers;
  std::unique_ptr<CMP4MovieParser> movieParser;
};
