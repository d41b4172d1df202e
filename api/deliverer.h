#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "api/parser_input.h"
#include "api/stream_record.h"
#include "demux/host_block.h"
#include "demux/interfaces.h"

class MP4ParserRecord;
struct MP4StreamSlot;

// Turns the pieces that the engine delivers into the samples that the host receives.
class MP4DataDeliverer final : public IMP4DataDeliverer {
 public:
  // An inactive one, which stands in for the streams that the host has not added.
  MP4DataDeliverer() = default;
  MP4DataDeliverer(MP4ParserRecord& parser, MP4StreamSlot& served)
      : owner(&parser), slot(&served) {}

  Status Deliver(const uint8_t* data, uint32_t size, int64_t startTime, int64_t endTime,
                 double rate, uint32_t flags) override;
  Status Reserved() override { return MP4_STATUS_OK; }
  bool IsActive() override { return slot != nullptr; }
  void Reset() override {}

 private:
  void BeginSample(int64_t startTime, int64_t endTime);
  bool TakePiece(std::span<const uint8_t> piece, uint32_t flags);
  bool Gather(std::span<const uint8_t> piece);
  bool IsWhole(std::span<const uint8_t> bytes) const;
  Status Abandon();
  bool CopyToHost(std::span<const uint8_t> bytes);
  void HandOut();

  MP4ParserRecord* owner = nullptr;
  MP4StreamSlot* slot = nullptr;
};

// One stream of one parser, and the sample of it that is under way.
struct MP4StreamSlot {
  std::unique_ptr<MP4DataDeliverer> deliverer;  // null unless the stream is added
  struct bufstream* bufstream = nullptr;
  bool directCopy = false;
  uint32_t trackId = 0;

  bool sampleOpen = false;  // its start has been delivered, and its end has not
  sample_info_struct pendingSample{};
  timestamp_info_struct stamp{};
  PcmConverter pcmConverter = nullptr;  // if the sample is to be converted
  SampleBuffer gathered;                // unless the input holds the sample
};
