/*
 * Matches pushed file bytes against the sample index and delivers them sample by sample. Push
 * skips bytes that no stream wants and hands at most one piece to DeliverPiece, then returns, so
 * the caller pushes again from the position after the consumed bytes. DeliverPiece converts the
 * piece if asked, sends a header before a sample's first piece, and marks where the sample starts
 * and ends. The current index entry carries over between pushes, which lets a sample span several
 * of them.
 */
#include "demux/dispatcher.h"

#include <algorithm>

#include "demux/adts_header.h"
#include "demux/nal_conversion.h"
#include "spl/saturate.h"
#include "spl/time_units.h"

namespace {

constexpr double kNormalRate = 1.0;

// A track in the index may have no stream, hence the null check. Bytes before the stream's running
// offset are passed over. DeliverPiece calls the deliverer without checking it, so it relies on
// this test.
bool Wants(const demux_mp4::CStreamInfoBase* stream, uint64_t position) {
  return stream != nullptr && stream->attached &&
         stream->runningOffset <= static_cast<int64_t>(position) && stream->HasActiveDeliverer();
}

}  // namespace

Status CMP4SendDataDispatcher::Push(uint64_t filePosition, uint8_t* data, uint32_t size,
                                    uint32_t* consumed) {
  uint64_t position = filePosition;
  uint32_t left = size;
  // Skips up to `wanted` bytes and returns false if the push ran out first.
  const auto passOver = [&](uint64_t wanted) {
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(wanted, left));
    position += count;
    left -= count;
    *consumed += count;
    return count == wanted;
  };

  for (; currentEntry < indexEntries.size(); ++currentEntry) {
    const MP4SampleIndexEntry& entry = indexEntries[currentEntry];
    // With an entry at 1000 of 300 bytes, a push of 250 bytes at 900 skips 100 and offers the
    // other 150. The entry stays current, and the next push, at 1150, finds 150 passed and 150
    // remaining.
    if (position < entry.fileOffset && !passOver(entry.fileOffset - position)) return MP4_STATUS_OK;

    // An entry can lie behind: it overlaps another, or the pushed bytes began after it.
    const uint64_t passed = position - entry.fileOffset;
    // The test for 0 keeps an empty sample at exactly this position, which would otherwise count
    // as passed.
    if (passed != 0 && passed >= entry.size) continue;
    const auto remaining = static_cast<uint32_t>(entry.size - passed);
    // An empty sample needs no bytes, so it is still handled when the push is used up.
    if (left == 0 && remaining != 0) return MP4_STATUS_OK;

    demux_mp4::CStreamInfoBase* stream = streams.FindByTrackId(entry.trackId);
    if (Wants(stream, position)) {
      const Piece piece = {entry, *stream, data + (size - left), std::min(remaining, left),
                           remaining};
      uint32_t used = 0;
      const Status status = DeliverPiece(piece, &used);
      *consumed += used;
      // Otherwise the entry stays current, and the rest of the sample comes with a later push.
      if (used == remaining) ++currentEntry;
      return status;
    }
    if (!passOver(remaining)) return MP4_STATUS_OK;
  }
  // A push that took bytes succeeds, and leaves it to the next to report the end.
  return left == size ? MP4_STATUS_END_OF_DATA : MP4_STATUS_OK;
}

Status CMP4SendDataDispatcher::DeliverPiece(const Piece& piece, uint32_t* used) {
  std::span<const uint8_t> output(piece.data, piece.size);
  // An empty piece must skip the conversion: it would use 0 bytes, be taken for a wait, and hold
  // up the index for good.
  if (options.inbandVideoHeaders != 0 && piece.stream.description.codec == "avc "_4cc &&
      piece.size != 0) {
    // Converting comes before the header, since a wait or a failure makes the same piece come
    // again and its header would then go out twice.
    if (const Status status = ConvertPiece(piece, &output, used); status < 0) return status;
    if (*used == 0) return MP4_STATUS_OK;  // only the beginning of a NAL unit: wait for more
  } else {
    *used = piece.size;
  }

  uint32_t flags = piece.entry.isSync ? MP4_DELIVER_SYNC : 0;
  SampleTimes times;
  // Only the first piece of a sample carries times; later ones keep the default of -1 for both.
  if (piece.sampleRemaining == piece.entry.size) {
    times = GetSampleTimes(piece.entry);
    if (!SendHeader(piece, times)) flags |= MP4_DELIVER_SAMPLE_START;
  }
  // This counts input bytes, as the converted output may differ in length.
  if (*used == piece.sampleRemaining) flags |= MP4_DELIVER_SAMPLE_END;
  return piece.stream.deliverer->Deliver(output.data(), static_cast<uint32_t>(output.size()),
                                         times.start, times.end, kNormalRate, flags);
}

Status CMP4SendDataDispatcher::ConvertPiece(const Piece& piece, std::span<const uint8_t>* output,
                                            uint32_t* used) {
  MP4NalConversion conversion = {.lengthSize = static_cast<uint8_t>(piece.stream.lengthPrefixSize),
                                 .input = piece.data,
                                 .inputSize = piece.size,
                                 .sampleRemaining = piece.sampleRemaining};
  if (conversion.lengthSize == 4) {
    // Four-byte lengths are converted inside the pushed buffer, so the caller's bytes change.
    ConvertLengthPrefixesInPlace(&conversion);
    *output = {piece.data, conversion.outputSize};
  } else {
    // This first pass has no output buffer and only measures; the second one writes.
    ConvertLengthPrefixes(&conversion);
    if (conversion.outputSize > UINT32_MAX) return MP4_STATUS_NO_MEMORY;
    const Status status = GuardAllocation([&] {
      // The buffer only grows and is reused, so the output holds only until the next conversion.
      conversionBuffer.resize(std::max<size_t>(conversionBuffer.size(), conversion.outputSize));
      return MP4_STATUS_OK;
    });
    if (status < 0) return status;
    conversion.output = conversionBuffer.data();
    ConvertLengthPrefixes(&conversion);
    *output = {conversion.output, conversion.outputSize};
  }
  *used = conversion.inputUsed;
  return MP4_STATUS_OK;
}

// Whether the sample got a header, which then is its start.
bool CMP4SendDataDispatcher::SendHeader(const Piece& piece, SampleTimes times) const {
  const MP4StreamDescription& stream = piece.stream.description;
  const auto send = [&](std::span<const uint8_t> header, uint32_t flags) {
    // The sample follows whatever becomes of its header: a deliverer that fails knows it.
    (void)piece.stream.deliverer->Deliver(header.data(), static_cast<uint32_t>(header.size()),
                                          times.start, times.end, kNormalRate,
                                          flags | MP4_DELIVER_HEADER | MP4_DELIVER_SAMPLE_START);
    return true;
  };

  if (options.inbandVideoHeaders != 0 && piece.entry.isSync && stream.decoderConfigSize != 0 &&
      (stream.codec == "avc "_4cc || stream.codec == "mp4 "_4cc)) {
    return send({stream.decoderConfig, stream.decoderConfigSize}, MP4_DELIVER_SYNC);
  }
  if (options.adtsHeaders != 0 && piece.stream.adtsConfig) {
    // The header states the length of the whole frame, so it takes the entry's size even if this
    // push holds less. The temporary header lives until send returns.
    return send(BuildAdtsHeader(*piece.stream.adtsConfig, piece.entry.size), 0);
  }
  return false;
}

CMP4SendDataDispatcher::SampleTimes CMP4SendDataDispatcher::GetSampleTimes(
    const MP4SampleIndexEntry& entry) {
  const int64_t start = entry.stamp;
  const int64_t duration = ToTimeUnits(entry.duration);
  // The index keeps the duration in seconds but the stamp in time units. Saturating keeps a huge
  // duration from overflowing the end time.
  return {start, SPL::SaturatingAddSigned(start, duration)};
}
