#include <algorithm>
#include <iterator>

#include "mp4box/movie/movie_atom.h"
#include "mp4box/opaque_atoms.h"

void CMP4MovieAtom::RegisterDefaultChildren() {
  RegisterDefaultChild("mvhd"_4cc);
  if (GetSettings().layoutOption34 == 9) RegisterDefaultChild("pssh"_4cc);
}

Status CMP4MovieAtom::BuildTrack(int32_t trackID) {
  std::unique_ptr<CMP4TrackAtom> track;
  if (const Status status = MakeChild(track); status < 0) return status;
  if (trackID != kNoTrackId) track->tkhd->trackID = static_cast<uint32_t>(trackID);
  if (const Status status = KeepTrack(std::move(track)); status < 0) return status;

  // In this variant track 1 comes first, right after the movie header, whenever it is built.
  if (GetSettings().layoutOption6 != 0 && trackID == 1 && childList.size() > 1) {
    trackList.splice(trackList.begin(), trackList, std::prev(trackList.end()));
    std::rotate(childList.begin() + 1, childList.end() - 1, childList.end());
  }
  return MP4_STATUS_OK;
}

Status CMP4MovieAtom::ComputeSize() {
  const Status status = CMP4ContainerAtom::ComputeSize();
  if (status < 0 || reservedSize == 0 || GetSize() == reservedSize) return status;

  auto* padding = dynamic_cast<CMP4FreeSpaceAtom*>(FindChild("free"_4cc));
  if (padding == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  const uint64_t leastSize = GetSize() - padding->GetSize() + kShortHeaderSize;
  if (reservedSize < leastSize) return MP4_STATUS_INVALID_ARGUMENT;
  padding->SetDataSize(reservedSize - leastSize, /*large=*/false);
  return CMP4ContainerAtom::ComputeSize();
}

void CMP4TrackAtom::RegisterDefaultChildren() {
  const MP4AtomSettings settings = GetSettings();
  RegisterDefaultChild("tkhd"_4cc);
  if (settings.layoutOption3 != 0 || settings.layoutOption6 != 0 || settings.layoutOption7 != 0 ||
      settings.layoutOption9 != 0) {
    RegisterDefaultChild("edts"_4cc);
  }
  RegisterDefaultChild("mdia"_4cc);
}

void CMP4EditAtom::RegisterDefaultChildren() { RegisterDefaultChild("elst"_4cc); }

void CMP4MediaAtom::RegisterDefaultChildren() {
  RegisterDefaultChild("mdhd"_4cc);
  RegisterDefaultChild("hdlr"_4cc);
  RegisterDefaultChild("minf"_4cc);
}

void CMP4MediaInformationAtom::RegisterDefaultChildren() {
  RegisterDefaultChild("vmhd"_4cc);
  if (GetSettings().layoutOption7 != 0) RegisterDefaultChild("hdlr"_4cc);
  RegisterDefaultChild("dinf"_4cc);
  RegisterDefaultChild("stbl"_4cc);
}

void CMP4DataInformationAtom::RegisterDefaultChildren() { RegisterDefaultChild("dref"_4cc); }
