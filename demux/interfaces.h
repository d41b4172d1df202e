// The engine as its user sees it. No operation prints, and none lets an exception out.
#pragma once

#include <cstdint>

#include "demux/callbacks.h"
#include "demux/records.h"
#include "mp4box/data_reader.h"
#include "mp4box/status.h"

// The flags of a delivered piece. An inserted header starts its sample in the first piece's stead.
inline constexpr uint32_t MP4_DELIVER_SAMPLE_START = 1;
inline constexpr uint32_t MP4_DELIVER_SAMPLE_END = 2;
inline constexpr uint32_t MP4_DELIVER_SYNC = 4;
inline constexpr uint32_t MP4_DELIVER_HEADER = 8;

// Receives the samples of one stream, piece by piece. The engine borrows it.
class IMP4DataDeliverer {
 public:
  // Times are in units of 100 ns on a header and on a sample's first piece, and -1 on the others.
  // Any status but MP4_STATUS_OK for a piece becomes the result of the push.
  virtual Status Deliver(const uint8_t* data, uint32_t size, int64_t startTime, int64_t endTime,
                         double rate, uint32_t flags) = 0;
  virtual Status Reserved() = 0;
  virtual bool IsActive() = 0;  // an inactive deliverer's samples are passed over
  virtual void Reset() = 0;     // the stream has been sought or flushed

 protected:
  ~IMP4DataDeliverer() = default;
};

// Demultiplexes one file. Open reads its structure through a reader; after that the user pushes the
// file's bytes to one of up to 32 parsers, numbered from 1, which cut them into samples.
class IMP4Demuxer {
 public:
  // Flags, callbacks and options may be null, here and below.
  virtual Status Init(const MP4DemuxerFlags* flags, const MP4DemuxCallbacks* callbacks) = 0;

  // Takes the streams away from every parser, which then delivers nothing.
  virtual Status ResetParsers() = 0;

  // Drops streams, parsers and index. The file's summary and metadata stay.
  virtual Status Close() = 0;

  // Closes an earlier file first. The reader is used only during this call.
  virtual Status Open(IMP4DataReader* reader, const MP4OpenOptions* options) = 0;

  virtual Status GetStreamCount(uint32_t* count) = 0;
  virtual Status GetStreamInfo(uint32_t index, MP4StreamDescription* description) = 0;

  // The parser's number, or a negative Status.
  virtual int32_t NewParser(const MP4ParserOptions* options) = 0;
  virtual Status FreeParser(int32_t parser) = 0;

  // Delivery starts over at the file's first sample.
  virtual Status FlushParser(int32_t parser) = 0;

  virtual Status AttachDeliverer(int32_t parser, uint32_t trackId,
                                 IMP4DataDeliverer* deliverer) = 0;

  // Offers the bytes at `filePosition`, delivers at most one piece of one sample and adds the bytes
  // used to `consumed`; those may have been overwritten. A sample ends only with its last byte, so
  // one that the bytes of the file do not reach stays open. MP4_STATUS_END_OF_DATA once there is no
  // sample left.
  virtual Status PushData(int32_t parser, uint64_t filePosition, uint8_t* data, uint32_t size,
                          uint32_t* consumed) = 0;

  // Makes the parser expect the bytes at the answer's `syncOffset`, or with `exact`, `fileOffset`.
  virtual Status Seek(int32_t parser, MP4SeekRequest* request) = 0;

  // Only asks for the nearest other sync sample of a video stream.
  virtual Status SeekToSync(int32_t parser, MP4SeekRequest* request) = 0;

  virtual Status GetFileInfo(MP4FileInfo* info) = 0;

  // The UltraViolet metadata, without a terminator. A null buffer asks for the length alone.
  virtual Status GetUVMetaData(uint32_t* length, uint8_t* buffer, uint32_t bufferSize) = 0;

  virtual ~IMP4Demuxer() = default;
};

IMP4Demuxer* CreateDemuxer();  // null when memory is exhausted
void DeleteDemuxer(IMP4Demuxer** demuxer);
