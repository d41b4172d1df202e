#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "demux/interfaces.h"
#include "demux/sample_index.h"
#include "mp4box/codecs/aac_config.h"

class TrackLookup;

namespace demux_mp4 {

// One video or audio stream: its description and, in a parser's copy, where its samples go and from
// where on. A copy shares the index, and the tables for searching it, with its original.
class CStreamInfoBase {
 public:
  CStreamInfoBase() = default;
  CStreamInfoBase& operator=(const CStreamInfoBase&) = delete;
  virtual ~CStreamInfoBase() = default;

  virtual std::unique_ptr<CStreamInfoBase> Clone() const = 0;  // without the deliverer

  // `description.trackId` must be set by now.
  void SetIndex(SampleIndexView entries);

  // A setter that runs out of memory leaves no configuration.
  Status SetDecoderConfig(const uint8_t* data, uint32_t size);
  Status SetRawDecoderConfig(const uint8_t* data, uint32_t size);
  uint32_t GetDecoderConfig(const uint8_t** data) const;
  uint32_t GetRawDecoderConfig(const uint8_t** data) const;

  bool HasActiveDeliverer() const { return deliverer != nullptr && deliverer->IsActive(); }

  void Reset();  // takes samples from the start of the file on
  void Restart() { Reset(); }
  void ApplySeek();  // takes them from `seekOffset` on

  // The first search of each kind builds a table, and may throw for lack of memory.
  virtual Status Seek(MP4SeekRequest* request) = 0;
  virtual Status SeekToSync(MP4SeekRequest* request) = 0;
  Status FindEntryBySample(uint64_t number, uint64_t* position);

  IMP4DataDeliverer* deliverer = nullptr;
  int64_t runningOffset = 0;  // pieces that begin before it are not delivered
  uint32_t seekEntry = 0;     // where in the index the last Seek continues
  uint64_t seekOffset = 0;    // where in the file decoding starts after it
  uint32_t lengthPrefixSize = 4;
  MP4StreamDescription description;
  std::optional<AacConfig> adtsConfig;  // AAC: what its ADTS headers say, if it can have them
  bool attached = false;

 protected:
  CStreamInfoBase(const CStreamInfoBase& original);

  uint32_t PositionOf(const MP4SampleIndexEntry& entry) const {
    return static_cast<uint32_t>(&entry - indexEntries.data());
  }

  SampleIndexView indexEntries;
  std::shared_ptr<TrackLookup> lookup;

 private:
  Status SetConfig(std::vector<uint8_t>& config, const uint8_t* data, uint32_t size);
  void DescribeConfigs();

  std::vector<uint8_t> decoderConfig;
  std::vector<uint8_t> rawDecoderConfig;
};

class CStreamInfoVideo final : public CStreamInfoBase {
 public:
  std::unique_ptr<CStreamInfoBase> Clone() const override;
  Status Seek(MP4SeekRequest* request) override;
  Status SeekToSync(MP4SeekRequest* request) override;

  // The first picture at or after the request's time, or null.
  const MP4SampleIndexEntry* FindEntryByTime(const MP4SeekRequest* request);

 private:
  const MP4SampleIndexEntry* FindTarget(const MP4SeekRequest* request, bool byTime);
  uint32_t SamplesPerFrame() const { return description.fieldPerSample != 0 ? 2 : 1; }
};

// Owns streams, in the order of their tracks.
class CStreamInfoCollector {
 public:
  void Add(std::unique_ptr<CStreamInfoBase> stream) { streams.push_back(std::move(stream)); }
  void CopyFrom(const CStreamInfoCollector& other);
  void Clear() { streams.clear(); }
  void ResetAll();
  void ApplySeekToAttached();

  uint32_t GetCount() const { return static_cast<uint32_t>(streams.size()); }
  CStreamInfoBase* GetAt(uint32_t n) const {
    return n < streams.size() ? streams[n].get() : nullptr;
  }
  CStreamInfoBase* FindByTrackId(uint32_t trackId) const {
    for (const auto& stream : streams) {
      if (stream->description.trackId == trackId) return stream.get();
    }
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<CStreamInfoBase>> streams;
};

}  // namespace demux_mp4

// Every audio sample can be decoded on its own, so there are no sync samples to look for.
class CStreamInfoAudio final : public demux_mp4::CStreamInfoBase {
 public:
  std::unique_ptr<CStreamInfoBase> Clone() const override;
  Status Seek(MP4SeekRequest* request) override;
  Status SeekToSync(MP4SeekRequest* /*request*/) override { return MP4_STATUS_NOT_FOUND; }
};
