#include "api/deliverer.h"

#include <algorithm>

#include "api/parser_record.h"
#include "api/ticks.h"
#include "spl/big_endian.h"

namespace {

void FillPcmHeader(const MP4StreamRecord& stream, sample_info_struct& sample) {
  sample.pcmBits = stream.info.pcmBits;
  sample.pcmChannels = stream.info.pcmChannels;
  uint8_t* next = sample.pcmHeader;
  if (stream.format.streamType == MP4DMUX_STREAM_PCM_TWOS) {
    sample.flags |= SAMPLE_FLAG_PCM_BE_HEADER;
    *next++ = stream.info.pcmRate == 96000 ? 1 : 0;
  } else {
    sample.flags |= SAMPLE_FLAG_PCM_HEADER;
    SPL::StoreBigEndian<uint32_t>(next, stream.info.pcmRate);
    next += sizeof(uint32_t);
  }
  if (stream.decoderConfig.size() >= sizeof(uint32_t)) {
    next = std::copy_n(stream.decoderConfig.data(), sizeof(uint32_t), next);
  }
  sample.pcmHeaderSize = static_cast<uint8_t>(2 + (next - sample.pcmHeader));
}

}  // namespace

Status MP4DataDeliverer::Deliver(const uint8_t* data, uint32_t size, int64_t startTime,
                                 int64_t endTime, double /*rate*/, uint32_t flags) {
  if (slot == nullptr || data == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  if ((flags & MP4_DELIVER_SAMPLE_START) != 0) BeginSample(startTime, endTime);
  if (!slot->sampleOpen) return MP4_STATUS_OK;  // the rest of a sample whose start was missed

  if (!TakePiece({data, size}, flags)) return Abandon();
  if ((flags & MP4_DELIVER_SAMPLE_END) != 0) HandOut();
  return MP4_STATUS_OK;
}

bool MP4DataDeliverer::TakeHeldBytes() {
  const std::span<const uint8_t> held = owner->input.Held();
  owner->input.LetGo();  // the bytes stay where they are until the next refill
  if (Gather(held)) return true;
  (void)Abandon();  // which the caller reports
  return false;
}

// A sleep must not fail, and asks the host for nothing that it would have to report: where no
// buffer of the sample's size can be had, the input's block goes with the bytes.
void MP4DataDeliverer::TakeHeldBytesAsleep() {
  const std::span<const uint8_t> held = owner->input.Held();
  if (slot->data.size() < held.size()) {
    if (HostBlock<uint8_t> own(owner->host.callbacks, held.size()); own)
      slot->data = std::move(own);
  }
  slot->fill = static_cast<uint32_t>(held.size());
  if (slot->data.size() < held.size()) {
    slot->data = owner->input.HandOverHeld();
    return;
  }
  std::copy_n(held.data(), held.size(), slot->data.data());
  owner->input.LetGo();
}

Status MP4DataDeliverer::Abandon() {
  if (IsInInput()) owner->input.LetGo();
  slot->sampleOpen = false;
  owner->input.error = true;
  return MP4_STATUS_DELIVERY_FAILED;
}

void MP4DataDeliverer::BeginSample(int64_t startTime, int64_t endTime) {
  owner->sampleReady = false;
  owner->sampleBegun = true;
  slot->sampleOpen = true;
  slot->fill = 0;

  sample_info_struct& sample = slot->pendingSample = {};
  sample.flags = SAMPLE_FLAG_START;
  sample.position = sample.position2 = owner->input.ListPosition();
  sample.time = startTime >= 0 ? TruncatedTicks(static_cast<double>(startTime)) : -1;

  timestamp_info_struct& stamp = slot->stamp = {};
  stamp.startTime = RoundedTicks(static_cast<double>(startTime));
  stamp.endTime = RoundedTicks(static_cast<double>(endTime));
  stamp.startTimeValid = startTime >= 0 ? 1 : 0;

  // Each part of a recording has its own PCM format, and may have its tracks in another order.
  slot->pcmConverter = nullptr;
  const MP4StreamRecord* stream = owner->input.CurrentFile().FindStream(slot->trackId);
  if (stream == nullptr || stream->pcmConverter == nullptr) return;
  if (owner->settings.convertPcm != 0) {
    slot->pcmConverter = stream->pcmConverter;
  } else {
    FillPcmHeader(*stream, sample);
  }
}

bool MP4DataDeliverer::TakePiece(std::span<const uint8_t> piece, uint32_t flags) {
  constexpr uint32_t kWholeSample = MP4_DELIVER_SAMPLE_START | MP4_DELIVER_SAMPLE_END;
  sample_info_struct& sample = slot->pendingSample;
  sample.size += static_cast<uint32_t>(piece.size());
  if ((flags & MP4_DELIVER_SYNC) != 0) sample.flags |= SAMPLE_FLAG_SYNC;

  if (slot->pcmConverter == nullptr) {
    if (slot->directCopy) return CopyToHost(piece);

    // A pushed sample can stay in the input buffer, also one of several pieces that lie there one
    // after another: the input holds them from the first on. A pulled one has to outlast a seek or
    // a sleep.
    if (owner->settings.pullMode == 0) {
      if ((flags & kWholeSample) == kWholeSample) {
        sample.data = piece.data();
        return true;
      }
      if (StaysInInput(piece, flags)) return true;
    }
  }

  if (!Gather(piece)) return false;
  if ((flags & MP4_DELIVER_SAMPLE_END) == 0) return true;
  const std::span gathered(slot->data.data(), slot->fill);
  if (slot->pcmConverter != nullptr) slot->pcmConverter(gathered);
  if (slot->directCopy) return CopyToHost(gathered);
  sample.data = gathered.data();
  return true;
}

bool MP4DataDeliverer::IsInInput() const { return owner->input.IsHeldBy(slot); }

// The first piece of a sample takes the place of any other that the input holds.
bool MP4DataDeliverer::StaysInInput(std::span<const uint8_t> piece, uint32_t flags) {
  ParserInput& input = owner->input;
  if ((flags & MP4_DELIVER_SAMPLE_START) != 0
          ? !input.Hold(piece.data(), slot)
          : !IsInInput() || piece.data() != input.Buffered().data()) {
    return false;
  }
  if ((flags & MP4_DELIVER_SAMPLE_END) != 0) {
    slot->pendingSample.data = input.Held().data();  // where the bytes stay while the host looks
    input.LetGo();
  }
  return true;
}

bool MP4DataDeliverer::Gather(std::span<const uint8_t> piece) {
  if (IsInInput() && !TakeHeldBytes()) return false;  // the piece does not follow them
  const uint64_t needed = slot->fill + piece.size();
  if (needed > slot->data.size() || !slot->data) {
    const uint64_t capacity = std::max<uint64_t>({needed, 2 * slot->data.size(), 1});
    HostBlock<uint8_t> larger;
    if (needed <= UINT32_MAX) larger = {owner->host.callbacks, capacity};
    if (!larger) {
      return owner->host.Fail("Unable to allocate %d bytes for a sample buffer",
                              static_cast<int>(capacity));
    }
    std::copy_n(slot->data.data(), slot->fill, larger.data());
    slot->data = std::move(larger);
  }
  std::copy_n(piece.data(), piece.size(), slot->data.data() + slot->fill);
  slot->fill = static_cast<uint32_t>(needed);
  return true;
}

bool MP4DataDeliverer::CopyToHost(std::span<const uint8_t> bytes) {
  const auto size = static_cast<uint32_t>(bytes.size());
  return slot->bufstream->copyData(slot->bufstream, bytes.data(), size) >= size ||
         owner->host.Fail("Unable to copy %d bytes to stream bufstream", static_cast<int>(size));
}

void MP4DataDeliverer::HandOut() {
  sample_info_struct& sample = slot->pendingSample;
  timestamp_info_struct& stamp = slot->stamp;
  slot->sampleOpen = false;
  sample.flags |= SAMPLE_FLAG_END;
  stamp.size = sample.size;
  if (sample.pcmHeaderSize != 0) sample.pcmSampleSize = sample.size;

  if (owner->settings.pullMode != 0) {
    owner->pullSample = sample;
    owner->pullStamp = stamp;
    owner->sampleReady = true;
  } else {
    bufstream* const receiver = slot->bufstream;
    receiver->putInfo(receiver, 0, TIMESTAMP_INFO_ID, &stamp, sizeof stamp);
    receiver->putInfo(receiver, 0, SAMPLE_INFO_ID, &sample, sizeof sample);
  }
}
