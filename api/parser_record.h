#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "api/deliverer.h"
#include "api/file_list.h"
#include "api/parser_input.h"

// The bytes offered to the engine at a time, and the step by which an offer grows.
inline constexpr uint32_t kChunkSize = 16384;

// One reading of the open files: an input, an engine parser of one number in every file, and the
// streams that the host has added. See parser_record.cpp for those, push.cpp for delivery and
// seek.cpp for seeking.
class MP4ParserRecord {
 public:
  MP4ParserRecord(const Host& owner, const FileList& opened, MP4DataDeliverer& dummy,
                  const mp4dmux_parser_settings& chosen)
      : host(owner),
        settings(chosen),
        input(owner, opened.files, ParserInput::Extent::kMediaData),
        list(opened),
        dummyDeliverer(dummy) {}
  ~MP4ParserRecord();

  bool Init();
  bool AddStream(const mp4dmux_stream_settings& stream);
  bool RemoveStream(int32_t streamNumber);

  // The bytes consumed, 0 at the end of the data, or -1.
  int32_t Push();
  bool Fetch(uint32_t infoId, void* info, uint32_t size);

  bool Seek(mp4dmux_seek_info& seek);
  void Sleep() { input.Sleep(); }

  const Host& host;
  const mp4dmux_parser_settings settings;
  ParserInput input;

  // What the deliverers report: that a sample has begun, and in pull mode the one that is ready.
  bool sampleBegun = false;
  bool sampleReady = false;
  sample_info_struct pullSample{};
  timestamp_info_struct pullStamp{};

 private:
  size_t StreamCount() const { return list.files[0].streamCount; }
  MP4StreamSlot* FindSlot(int32_t streamNumber);
  bool Attach(const MP4StreamSlot& slot, MP4DataDeliverer& deliverer);
  void Detach(MP4StreamSlot& slot);
  void DropOpenSamples();
  bool CheckAwake() const { return !input.IsAsleep() || host.Fail("Sleep mode is active"); }

  int32_t PushChunk(bool fetching);
  void SwitchToNextFileOnPush();
  bool FetchSample(sample_info_struct& sample);

  const FileList& list;
  MP4DataDeliverer& dummyDeliverer;
  int32_t engineParserNumber = 0;
  std::array<MP4StreamSlot, kMaxStreams> streamSlots;
};

// What a pull-mode parser stores as `putInfo` of the host's bufstream.
uint32_t PullAuxInfo(bufstream* receiver, uint32_t offset, uint32_t infoId, void* info,
                     uint32_t size);
