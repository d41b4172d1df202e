/*
 * Turns the engine's pieces into finished samples and gets them to the host. Deliver sets the
 * order: BeginSample on the start flag, TakePiece for the bytes, HandOut on the end flag, and
 * Abandon if a piece cannot be taken. The sample under way lives in the slot between calls, while
 * the input, the settings and the pull-mode result belong to the owner. Bytes take the cheapest
 * route open to them: straight to the host, left in the input buffer, or gathered in the slot.
 */
#include "api/deliverer.h"

#include <algorithm>

#include "api/parser_record.h"
#include "api/ticks.h"
#include "spl/big_endian.h"

namespace {

// Runs only for PCM that is not being converted. The rate takes one byte or four, by stream type,
// and the first four configuration bytes follow if there are that many.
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
  // The 2 stands for pcmBits and pcmChannels, which lie just before pcmHeader in the packed
  // record. With a configuration this gives 2 + 1 + 4 = 7 for MP4DMUX_STREAM_PCM_TWOS and 2 + 4 +
  // 4 = 10 otherwise.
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

// Closing the sample makes Deliver skip its remaining pieces with MP4_STATUS_OK until the next
// start flag; the input's error flag outlives that.
Status MP4DataDeliverer::Abandon() {
  owner->input.LetGo(slot->gathered);
  slot->sampleOpen = false;
  owner->input.error = true;
  return MP4_STATUS_DELIVERY_FAILED;
}

void MP4DataDeliverer::BeginSample(int64_t startTime, int64_t endTime) {
  owner->sampleReady = false;
  owner->sampleBegun = true;
  slot->sampleOpen = true;
  slot->gathered.fill = 0;
  owner->input.LetGo(slot->gathered);  // what is left of an earlier sample

  // Clearing the whole record matters: sizes are added up from 0, and HandOut takes a
  // pcmHeaderSize other than 0 as the sign of a PCM header.
  sample_info_struct& sample = slot->pendingSample = {};
  sample.flags = SAMPLE_FLAG_START;
  sample.position = sample.position2 = owner->input.ListPosition();
  // A negative time becomes -1 here, while the stamp below keeps its value and marks it as not
  // valid. One truncates and the other rounds, so the two can differ by a tick.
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

// Adds the piece to the sample's size first, since the checks for completeness compare against
// that sum. A false result makes Deliver abandon the sample.
bool MP4DataDeliverer::TakePiece(std::span<const uint8_t> piece, uint32_t flags) {
  constexpr uint32_t kWholeSample = MP4_DELIVER_SAMPLE_START | MP4_DELIVER_SAMPLE_END;
  sample_info_struct& sample = slot->pendingSample;
  sample.size += static_cast<uint32_t>(piece.size());
  if ((flags & MP4_DELIVER_SYNC) != 0) sample.flags |= SAMPLE_FLAG_SYNC;

  // A converter rewrites the bytes in place and gets the sample as a whole, so its streams skip
  // these shortcuts, direct copy among them, and are gathered first.
  if (slot->pcmConverter == nullptr) {
    if (slot->directCopy) return CopyToHost(piece);

    // A pushed sample can stay in the input buffer. A pulled one has to outlast a seek or a sleep.
    if (owner->settings.pullMode == 0) {
      if ((flags & kWholeSample) == kWholeSample) {
        sample.data = piece.data();
        return true;
      }
      ParserInput& input = owner->input;
      // If the input declines to hold the piece, control falls through to Gather, which first
      // fetches what was held before.
      if (input.Hold(piece, (flags & MP4_DELIVER_SAMPLE_START) != 0, slot->gathered)) {
        if ((flags & MP4_DELIVER_SAMPLE_END) == 0) return true;
        const std::span<const uint8_t> bytes = input.EndHold(piece.size());
        sample.data = bytes.data();  // where the bytes stay while the host looks
        return IsWhole(bytes);
      }
    }
  }

  if (!Gather(piece)) return false;
  if ((flags & MP4_DELIVER_SAMPLE_END) == 0) return true;
  const std::span<uint8_t> gathered = slot->gathered.Gathered();
  if (!IsWhole(gathered)) return false;
  if (slot->pcmConverter != nullptr) slot->pcmConverter(gathered);
  if (slot->directCopy) return CopyToHost(gathered);
  sample.data = gathered.data();
  return true;
}

// The bytes held so far come first, where the input has them.
bool MP4DataDeliverer::Gather(std::span<const uint8_t> piece) {
  // Say 100 bytes are held and the next 50 are declined: MoveHeld has to bring over the 100 before
  // Append adds the 50, or the order would be lost. IsWhole then expects 150.
  if (owner->input.Holds(slot->gathered) && !owner->input.MoveHeld()) return false;
  return slot->gathered.Append(owner->host, piece);
}

// Whether the bytes to be handed out are those of all the pieces: a sample that lost some must not
// send the host past them.
bool MP4DataDeliverer::IsWhole(std::span<const uint8_t> bytes) const {
  const uint32_t size = slot->pendingSample.size;
  return bytes.size() == size ||
         owner->host.Fail("Unable to hand out a sample of %u bytes, of which %llu are at hand",
                          unsigned{size}, static_cast<unsigned long long>(bytes.size()));
}

bool MP4DataDeliverer::CopyToHost(std::span<const uint8_t> bytes) {
  const auto size = static_cast<uint32_t>(bytes.size());
  return slot->bufstream->copyData(slot->bufstream, bytes.data(), size) >= size ||
         owner->host.Fail("Unable to copy %u bytes to stream bufstream", unsigned{size});
}

void MP4DataDeliverer::HandOut() {
  sample_info_struct& sample = slot->pendingSample;
  timestamp_info_struct& stamp = slot->stamp;
  slot->sampleOpen = false;
  sample.flags |= SAMPLE_FLAG_END;
  stamp.size = sample.size;
  if (sample.pcmHeaderSize != 0) sample.pcmSampleSize = sample.size;

  if (owner->settings.pullMode != 0) {
    // Copies are kept with the owner, because the next BeginSample clears the slot's records.
    owner->pullSample = sample;
    owner->pullStamp = stamp;
    owner->sampleReady = true;
  } else {
    bufstream* const receiver = slot->bufstream;
    // The times go first, so the host knows them when the sample itself arrives.
    receiver->putInfo(receiver, 0, TIMESTAMP_INFO_ID, &stamp, sizeof stamp);
    receiver->putInfo(receiver, 0, SAMPLE_INFO_ID, &sample, sizeof sample);
  }
}
