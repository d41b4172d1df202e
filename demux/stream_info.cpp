/*
 * Copies streams, keeps their decoder configurations and moves the offset from which they deliver.
 * A stream owns its configuration bytes in vectors and its description points into them, so
 * whatever copies or replaces the vectors calls DescribeConfigs afterwards. SetIndex has to run
 * before a search, which goes through the table made there; the offset that a seek notes takes
 * effect only with ApplySeek.
 */
#include "demux/stream_info.h"

#include "demux/track_lookup.h"

namespace demux_mp4 {

CStreamInfoBase::CStreamInfoBase(const CStreamInfoBase& original)
    : runningOffset(original.runningOffset),
      seekEntry(original.seekEntry),
      seekOffset(original.seekOffset),
      lengthPrefixSize(original.lengthPrefixSize),
      description(original.description),
      adtsConfig(original.adtsConfig),
      attached(original.attached),
      indexEntries(original.indexEntries),
      lookup(original.lookup),
      decoderConfig(original.decoderConfig),
      rawDecoderConfig(original.rawDecoderConfig) {
  // The copied description still points at the original's bytes, and would dangle once the
  // original is gone.
  DescribeConfigs();
}

void CStreamInfoBase::SetIndex(SampleIndexView entries) {
  // The entries are only viewed, so their owner has to outlive the stream.
  indexEntries = entries;
  lookup = std::make_shared<TrackLookup>(entries, description.trackId);
}

Status CStreamInfoBase::SetDecoderConfig(const uint8_t* data, uint32_t size) {
  return SetConfig(decoderConfig, data, size);
}

Status CStreamInfoBase::SetRawDecoderConfig(const uint8_t* data, uint32_t size) {
  return SetConfig(rawDecoderConfig, data, size);
}

uint32_t CStreamInfoBase::GetDecoderConfig(const uint8_t** data) const {
  *data = description.decoderConfig;
  return description.decoderConfigSize;
}

uint32_t CStreamInfoBase::GetRawDecoderConfig(const uint8_t** data) const {
  *data = description.rawDecoderConfig;
  return description.rawDecoderConfigSize;
}

Status CStreamInfoBase::SetConfig(std::vector<uint8_t>& config, const uint8_t* data,
                                  uint32_t size) {
  if (data == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  // Copied before the old configuration goes, so that `data` may point into it. A failed copy
  // leaves this empty, and the empty vector then replaces the old one.
  std::vector<uint8_t> copy;
  const Status status = GuardAllocation([&] {
    copy.assign(data, data + size);
    return MP4_STATUS_OK;
  });
  config = std::move(copy);
  DescribeConfigs();
  return status;
}

void CStreamInfoBase::DescribeConfigs() {
  description.decoderConfig = decoderConfig.data();
  description.decoderConfigSize = static_cast<uint32_t>(decoderConfig.size());
  description.rawDecoderConfig = rawDecoderConfig.data();
  description.rawDecoderConfigSize = static_cast<uint32_t>(rawDecoderConfig.size());
}

void CStreamInfoBase::Reset() {
  runningOffset = 0;
  if (deliverer != nullptr) deliverer->Reset();
}

void CStreamInfoBase::ApplySeek() {
  Reset();
  // Has to follow Reset, which sets the offset to 0.
  runningOffset = static_cast<int64_t>(seekOffset);
}

std::unique_ptr<CStreamInfoBase> CStreamInfoVideo::Clone() const {
  return std::make_unique<CStreamInfoVideo>(*this);
}

// Adds to the streams already here, which are not cleared first.
void CStreamInfoCollector::CopyFrom(const CStreamInfoCollector& other) {
  for (const auto& stream : other.streams) Add(stream->Clone());
}

void CStreamInfoCollector::ResetAll() {
  for (const auto& stream : streams) stream->Reset();
}

void CStreamInfoCollector::ApplySeekToAttached() {
  for (const auto& stream : streams) {
    if (stream->attached && stream->HasActiveDeliverer()) stream->ApplySeek();
  }
}

}  // namespace demux_mp4

std::unique_ptr<demux_mp4::CStreamInfoBase> CStreamInfoAudio::Clone() const {
  return std::make_unique<CStreamInfoAudio>(*this);
}
