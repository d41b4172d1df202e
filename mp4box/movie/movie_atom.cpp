/*
 * Fills a movie box with children, read from a stream or made for a new file. CreateTrack and
 * CreateMeta tell the two apart by `pendingHeader`, which is set during reading. A track goes both
 * into `childList`, which owns it, and into `trackList`, which the shared cursor walks.
 */
#include "mp4box/movie/movie_atom.h"

#include <span>
#include <vector>

namespace {

// Each call opens its own copy, so a second attempt starts again at the first byte.
Status ReadFromMemory(CMP4BaseAtom& box, std::span<const uint8_t> payload) {
  CMP4BaseStream memory;  // as it stands, a stream without data
  const Status opened =
      payload.empty() ? MP4_STATUS_OK : memory.OpenMemoryCopy(payload.data(), payload.size());
  return opened < 0 ? opened : box.Read(&memory);
}

}  // namespace

Status CMP4MovieAtom::CreateChild(FourCC childType) {
  switch (childType) {
    case "meta"_4cc: return CreateMeta(/*plainForm=*/false);
    case "mvhd"_4cc: return CreateMovieHeader();
    case "iods"_4cc: return CreateObjectDescriptor();
    case "trak"_4cc: return CreateTrack(kNoTrackId);
    case "uuid"_4cc: return CreateExtended();
    case "mvex"_4cc: return CreateMovieExtends();
    case "pssh"_4cc: return CreateProtectionHeader();
    default: return MP4_STATUS_UNSUPPORTED;
  }
}

Status CMP4MovieAtom::CreateTrack(int32_t trackID) {
  if (pendingHeader == nullptr) return BuildTrack(trackID);
  std::unique_ptr<CMP4TrackAtom> track;
  const Status status = MakeChild(track);
  return status == MP4_STATUS_OK ? KeepTrack(std::move(track)) : status;
}

// Appends to both lists, or to neither.
Status CMP4MovieAtom::KeepTrack(std::unique_ptr<CMP4TrackAtom> track) {
  return GuardAllocation([&] {
    // The list node is allocated before the track is handed over. After that only splice is left,
    // which cannot throw.
    std::list<CMP4TrackAtom*> added = {track.get()};
    if (const Status status = AppendChild(std::move(track)); status < 0) return status;
    trackList.splice(trackList.end(), added);
    // The cursor stands on the first track from the start: with A and B added, GetNextTrack gives
    // B, then null, then A.
    if (trackList.size() == 1) trackCursor = trackList.begin();
    return MP4_STATUS_OK;
  });
}

Status CMP4MovieAtom::CreateMeta(bool plainForm) {
  if (plainForm) return CreateSingle(meta);
  if (pendingHeader == nullptr) return MP4_STATUS_UNSUPPORTED;
  return GuardAllocation([this] { return ReadMeta(); });
}

// An ISO 'meta' is a full box and QuickTime's is a plain container. Nothing in the header tells
// them apart, so the payload is taken into memory, where it can be read twice.
Status CMP4MovieAtom::ReadMeta() {
  CMP4BaseAtom header = *pendingHeader;
  BodyReader body(header, *stream);
  std::vector<uint8_t> payload;
  body.Bytes(payload, body.Left());
  if (body.FinishFields() != MP4_STATUS_OK) return body.Result();

  // Cleared first, so that a full box read after a plain one leaves no earlier child here.
  meta = nullptr;
  auto fullBox = std::make_unique<CGenericMetaAtom>(*pendingHeader);
  Status status = ReadFromMemory(*fullBox, payload);
  // A lack of memory says nothing about the form, so it does not lead to a second attempt.
  if (status < 0 && status != MP4_STATUS_NO_MEMORY) {
    auto plainBox = std::make_unique<CMetaAtom>(*pendingHeader);
    status = ReadFromMemory(*plainBox, payload);
    if (status >= 0) return Keep(childList, std::move(plainBox), meta, status);
  }
  // If both forms fail, the full box still becomes the child, and the plain attempt's status is
  // returned.
  const Status appended = AppendChild(std::move(fullBox));
  return appended < 0 ? appended : status;
}

CMP4TrackAtom* CMP4MovieAtom::GetFirstTrack() {
  trackCursor = trackList.begin();
  return CurrentTrack();
}

CMP4TrackAtom* CMP4MovieAtom::GetNextTrack() {
  if (trackCursor == trackList.end()) return GetFirstTrack();
  ++trackCursor;
  return CurrentTrack();
}

CMP4TrackAtom* CMP4MovieAtom::CurrentTrack() const {
  return trackCursor != trackList.end() ? *trackCursor : nullptr;
}
