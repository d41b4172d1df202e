/*
 * Opens an MP4 file and answers questions about it. Open runs a movie parser, which fills the
 * shared sample index, the file information and, through AddStreamInfo, the stream list. Parsers
 * built on that list and index then take the file's bytes through PushData. Callers know a parser
 * only by its number, which the forwarding methods resolve before passing the call on. Close drops
 * the parsers along with the shared data, so numbers handed out before it no longer resolve.
 */
#include "demux/demuxer.h"

#include <algorithm>
#include <new>
#include <utility>

#include "demux/movie_parser.h"

namespace {

// UltraViolet's Common File Format keeps its metadata in an 'xml ' box with the handler 'cfmd'.
const std::string* FindUVMetaData(const CMP4MovieAtom* movie) {
  if (movie == nullptr) return nullptr;
  // A dynamic_cast of null gives null, so a missing box and a box of another type both end in the
  // check below.
  const auto* meta = dynamic_cast<const CGenericMetaAtom*>(movie->FindChild("meta"_4cc));
  if (meta == nullptr || meta->hdlr == nullptr || meta->hdlr->handlerType != "cfmd"_4cc) {
    return nullptr;
  }
  const auto* xml = dynamic_cast<const CMP4PlainXMLAtom*>(meta->FindChild("xml "_4cc));
  return xml != nullptr ? &xml->GetText() : nullptr;
}

}  // namespace

IMP4Demuxer* CreateDemuxer() { return new (std::nothrow) CMP4Demuxer; }
void DeleteDemuxer(IMP4Demuxer** demuxer) { delete std::exchange(*demuxer, nullptr); }

// Filled here as well as in Init, so that Open has callbacks to pass on even if Init was not
// called.
CMP4Demuxer::CMP4Demuxer() { FillDefaultCallbacks(&callbacks); }
CMP4Demuxer::~CMP4Demuxer() = default;

Status CMP4Demuxer::Init(const MP4DemuxerFlags* newFlags, const MP4DemuxCallbacks* host) {
  if (newFlags != nullptr) flags = *newFlags;
  if (host != nullptr) callbacks = *host;
  // The host's struct has just replaced everything the constructor filled in, so the defaults have
  // to be applied again.
  FillDefaultCallbacks(&callbacks);
  return MP4_STATUS_OK;
}

Status CMP4Demuxer::ResetParsers() {
  for (const auto& parser : parsers) {
    if (parser) parser->Reset();
  }
  return MP4_STATUS_OK;
}

Status CMP4Demuxer::Close() {
  // The parsers were built on the stream list and the sample index, so they go before either is
  // emptied. The movie parser and the file information stay, and GetFileInfo still answers after a
  // close; the next Open replaces them.
  parsers = {};
  streams.Clear();
  sampleIndex = {};
  return MP4_STATUS_OK;
}

Status CMP4Demuxer::Open(IMP4DataReader* reader, const MP4OpenOptions* options) {
  if (reader == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  // A failed open leaves its movie parser behind too, so this also clears what such an attempt had
  // added to the index and the streams.
  if (movieParser) {
    (void)Close();  // it cannot fail
    movieParser.reset();
    fileInfo = {};
  }
  return GuardAllocation([&] {
    movieParser = std::make_unique<CMP4MovieParser>(*this, sampleIndex, callbacks);
    const Status status = movieParser->Init(reader, options);
    return status < 0 ? status : movieParser->Parse(&fileInfo);
  });
}

void CMP4Demuxer::AddStreamInfo(std::unique_ptr<demux_mp4::CStreamInfoBase> stream) {
  stream->SetIndex(sampleIndex);
  streams.Add(std::move(stream));
}

Status CMP4Demuxer::GetStreamCount(uint32_t* count) {
  *count = streams.GetCount();
  return MP4_STATUS_OK;
}

Status CMP4Demuxer::GetStreamInfo(uint32_t index, MP4StreamDescription* description) {
  // Here the index counts streams in the collector, whereas the summaries below are matched by
  // track ID.
  const demux_mp4::CStreamInfoBase* stream = streams.GetAt(index);
  if (stream == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  *description = stream->description;
  description->sampleCount = 0;

  const MP4TrackSummary* summary = nullptr;
  for (const MP4TrackSummary& track : std::span(fileInfo.tracks).first(fileInfo.trackCount)) {
    // There is no break, so the last summary with the ID wins. That fits the fragment indexing,
    // which counts samples on the last track when an ID is repeated.
    if (track.trackId == description->trackId) summary = &track;
  }
  if (summary == nullptr) return MP4_STATUS_OK;
  description->sampleCount = summary->sampleCount;
  description->duration = summary->duration;
  if (description->fieldPerSample != 0) {  // the user counts frames; a last field alone is one
    // Five fields make (5 + 1) / 2 = 3 frames, the third from a single field. Each frame lasts two
    // fields, hence the doubled mean duration.
    description->sampleCount = (description->sampleCount + 1) / 2;
    description->meanSampleDuration *= 2;
  }
  return MP4_STATUS_OK;
}

std::unique_ptr<CMP4Parser>* CMP4Demuxer::FindSlot(int32_t number) {
  // Numbers run from 1 to 32 for slots 0 to 31. The unsigned conversion turns 0 and negative
  // numbers into huge slots, so the one comparison below rejects them as well as 33 and up.
  const size_t slot = static_cast<size_t>(number) - 1;
  return slot < parsers.size() ? &parsers[slot] : nullptr;
}

CMP4Parser* CMP4Demuxer::FindParser(int32_t number) {
  const auto* slot = FindSlot(number);
  // Null stands for a number out of range and for an empty slot alike.
  return slot != nullptr ? slot->get() : nullptr;
}

int32_t CMP4Demuxer::NewParser(const MP4ParserOptions* options) {
  // The first free slot is taken, so a freed number is handed out again. A caller that keeps an
  // old number may then reach a different parser.
  const auto slot = std::find(parsers.begin(), parsers.end(), nullptr);
  if (slot == parsers.end()) return MP4_STATUS_NO_MEMORY;
  // The slot is assigned only once the parser is complete, so a failure leaves it free.
  const Status status = GuardAllocation([&] {
    *slot = std::make_unique<CMP4Parser>(streams, sampleIndex,
                                         options != nullptr ? *options : MP4ParserOptions{});
    return MP4_STATUS_OK;
  });
  if (status < 0) return status;
  return static_cast<int32_t>(slot - parsers.begin()) + 1;
}

Status CMP4Demuxer::FreeParser(int32_t number) {
  auto* slot = FindSlot(number);
  if (slot == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  // Freeing a slot that is already empty succeeds; only a number out of range is an error.
  slot->reset();
  return MP4_STATUS_OK;
}

Status CMP4Demuxer::FlushParser(int32_t number) {
  CMP4Parser* parser = FindParser(number);
  if (parser == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  parser->Flush();
  return MP4_STATUS_OK;
}

Status CMP4Demuxer::AttachDeliverer(int32_t number, uint32_t trackId,
                                    IMP4DataDeliverer* deliverer) {
  CMP4Parser* parser = FindParser(number);
  if (parser == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  return parser->AttachDeliverer(trackId, deliverer);
}

Status CMP4Demuxer::PushData(int32_t number, uint64_t filePosition, uint8_t* data, uint32_t size,
                             uint32_t* consumed) {
  CMP4Parser* parser = FindParser(number);
  if (parser == nullptr || data == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  return parser->PushData(filePosition, data, size, consumed);
}

Status CMP4Demuxer::Seek(int32_t number, MP4SeekRequest* request) {
  CMP4Parser* parser = FindParser(number);
  if (parser == nullptr || request == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  return parser->Seek(request);
}

Status CMP4Demuxer::SeekToSync(int32_t number, MP4SeekRequest* request) {
  CMP4Parser* parser = FindParser(number);
  if (parser == nullptr || request == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  return parser->SeekToSync(request);
}

Status CMP4Demuxer::GetFileInfo(MP4FileInfo* info) {
  if (info == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  *info = fileInfo;
  return MP4_STATUS_OK;
}

// Meant to be called twice: with a null buffer it only reports the length, then it copies. A
// buffer that is too small fails, but the length is still set, so the caller can try again. No
// terminator is written.
Status CMP4Demuxer::GetUVMetaData(uint32_t* length, uint8_t* buffer, uint32_t bufferSize) {
  *length = 0;
  const std::string* text = movieParser ? FindUVMetaData(movieParser->FindMovieBox()) : nullptr;
  if (text == nullptr) return MP4_STATUS_FAILED;
  *length = static_cast<uint32_t>(text->size());
  if (buffer == nullptr) return MP4_STATUS_OK;
  if (bufferSize < text->size()) return MP4_STATUS_FAILED;
  std::ranges::copy(*text, buffer);
  return MP4_STATUS_OK;
}
