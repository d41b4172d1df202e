/*
 * Keeps one reader's streams and the dispatcher that serves them in step, so that a seek or flush
 * moves both.
 */
#include "demux/parser.h"

CMP4Parser::CMP4Parser(const demux_mp4::CStreamInfoCollector& originals, SampleIndexView index,
                       MP4ParserOptions options)
    : dispatcher(index, streams, options) {
  // The dispatcher was handed `streams` before this fills it; the order of the members makes sure
  // that it exists by then.
  streams.CopyFrom(originals);
}

Status CMP4Parser::AttachDeliverer(uint32_t trackId, IMP4DataDeliverer* deliverer) {
  demux_mp4::CStreamInfoBase* stream = streams.FindByTrackId(trackId);
  if (stream == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  stream->deliverer = deliverer;
  stream->attached = true;
  return MP4_STATUS_OK;
}

// The other streams go on from the same place in the file, but not before their own last seek.
Status CMP4Parser::Seek(MP4SeekRequest* request) {
  demux_mp4::CStreamInfoBase* stream = streams.FindByTrackId(request->trackId);
  if (stream == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  const Status status = GuardAllocation([&] { return stream->Seek(request); });
  // A failed seek leaves the other streams and the dispatcher where they were.
  if (status < 0) return status;
  streams.ApplySeekToAttached();
  dispatcher.SetIndexPosition(stream->seekEntry);
  return status;
}

// Unlike Seek, it leaves the dispatcher's place and the other streams alone.
Status CMP4Parser::SeekToSync(MP4SeekRequest* request) {
  demux_mp4::CStreamInfoBase* stream = streams.FindByTrackId(request->trackId);
  if (stream == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  return GuardAllocation([&] { return stream->SeekToSync(request); });
}

void CMP4Parser::Flush() {
  dispatcher.ResetIndexPosition();
  streams.ResetAll();
}
