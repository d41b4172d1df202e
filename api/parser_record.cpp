/*
 * Sets up one parser across all listed files and routes each stream to a deliverer. Init opens the
 * input, gets an engine parser from each file's demuxer and points every stream at the shared
 * dummy. AddStream then swaps in a deliverer for the host's bufstream, and Detach swaps the dummy
 * back.
 */
#include "api/parser_record.h"

#include <algorithm>
#include <new>

// The engine parsers go first, since they point at the deliverers.
MP4ParserRecord::~MP4ParserRecord() {
  for (const MP4ListFile& file : list.files) {
    (void)file.demuxer->FreeParser(engineParserNumber);  // it fails only if there never was one
  }
}

bool MP4ParserRecord::Init() {
  if (!input.Open(settings.bufferSize, 0, settings.pullMode == 0)) return false;

  // One number is kept for all files because Attach and the destructor use it with each demuxer.
  // If the first file returns 1 and the second 2, Init fails.
  const MP4ParserOptions options = {settings.parserOption0, settings.inbandVideoHeaders,
                                    settings.adtsHeaders, settings.parserOption3};
  for (const MP4ListFile& file : list.files) {
    const int32_t number = file.demuxer->NewParser(&options);
    if (number < 0) return host.Fail("Unable to create an mp4 parser");
    if (engineParserNumber == 0) engineParserNumber = number;
    if (number != engineParserNumber) return host.Fail("Mismatched parser number");
  }

  for (size_t i = 0; i < StreamCount(); ++i) {
    // The first file's track IDs are used to attach in every file.
    streamSlots[i].trackId = list.files[0].streams[i].format.trackId;
    if (!Attach(streamSlots[i], dummyDeliverer)) {
      return host.Fail("Unable to attach dummy deliverer to stream %d", static_cast<int>(i));
    }
  }
  return true;
}

MP4StreamSlot* MP4ParserRecord::FindSlot(int32_t streamNumber) {
  const auto index = static_cast<size_t>(streamNumber);
  if (index < StreamCount()) return &streamSlots[index];
  host.Fail("Invalid stream number, range is 0 .. %d", static_cast<int>(StreamCount()));
  return nullptr;
}

bool MP4ParserRecord::Attach(const MP4StreamSlot& slot, MP4DataDeliverer& deliverer) {
  bool attached = true;
  for (const MP4ListFile& file : list.files) {
    // `&=` does not short-circuit, so the remaining files are still attached after one refuses.
    attached &= file.demuxer->AttachDeliverer(engineParserNumber, slot.trackId, &deliverer) >= 0;
  }
  return attached;
}

void MP4ParserRecord::Detach(MP4StreamSlot& slot) {
  // The engine must point at the dummy before the deliverer it was using is destroyed.
  if (slot.deliverer) Attach(slot, dummyDeliverer);
  slot.deliverer.reset();
  slot.bufstream = nullptr;
  slot.sampleOpen = false;
  // Bytes held for another stream's sample stay held.
  input.LetGo(slot.gathered);
}

void MP4ParserRecord::DropOpenSamples() {
  for (MP4StreamSlot& slot : std::span(streamSlots).first(StreamCount())) slot.sampleOpen = false;
  input.LetGo();
}

bool MP4ParserRecord::AddStream(const mp4dmux_stream_settings& stream) {
  const int32_t number = stream.streamNumber;
  MP4StreamSlot* const slot = FindSlot(number);
  if (slot == nullptr) return false;
  const auto isAdded = [](const MP4StreamSlot& other) { return other.deliverer != nullptr; };
  // In pull mode this also refuses adding the same stream again until it is removed.
  if (settings.pullMode != 0 && std::ranges::any_of(streamSlots, isAdded)) {
    return host.Fail("Only one stream is allowed in pull mode");
  }
  bufstream* const receiver = stream.bufstream;
  if (receiver == nullptr) return host.Fail("Invalid info bufstream field");

  std::unique_ptr<MP4DataDeliverer> deliverer(new (std::nothrow) MP4DataDeliverer(*this, *slot));
  if (!deliverer) return host.Fail("Unable to create mp4 deliverer");
  // Detaching only after the allocation leaves an earlier deliverer in place if memory runs out.
  Detach(*slot);
  slot->deliverer = std::move(deliverer);
  slot->bufstream = receiver;
  if (!Attach(*slot, *slot->deliverer)) {
    // Some files may have accepted the deliverer, so it is detached before being freed.
    Detach(*slot);
    return host.Fail("Unable to attach mp4 deliverer to stream %d", number);
  }
  slot->directCopy = receiver->queryDirectCopy(receiver) != 0;
  if (settings.pullMode == 0) return true;

  receiver->userPointer = this;
  receiver->putInfo = PullAuxInfo;
  sampleReady = false;
  // Zeroed apart from the stream number.
  mp4dmux_seek_info toStart{};
  toStart.streamNumber = number;
  return Seek(toStart);
}

bool MP4ParserRecord::RemoveStream(int32_t streamNumber) {
  MP4StreamSlot* const slot = FindSlot(streamNumber);
  if (slot != nullptr) Detach(*slot);
  return slot != nullptr;
}
