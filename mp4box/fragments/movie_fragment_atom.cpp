/*
 * Maps the children of a movie fragment and of its track fragments to creators, and counts or
 * finds them afterwards in `childList`. The creators turn certain read failures into success,
 * because the container's read loop ends at a failure and would lose the siblings that follow.
 */
#include "mp4box/fragments/movie_fragment_atom.h"

#include <algorithm>

Status CTrackFragmentAtom::CreateChild(FourCC childType) {
  const Status status = CreateFragmentChild(childType);
  // The loop then moves on by the child's declared size. For a single child, CreateSingle has
  // already dropped the earlier one, so the typed member stays null.
  return status == MP4_STATUS_BOX_OVERRUN ? MP4_STATUS_OK : status;
}

Status CTrackFragmentAtom::CreateFragmentChild(FourCC childType) {
  switch (childType) {
    case "tfhd"_4cc: return CreateTrackFragmentHeader();
    case "tfdt"_4cc: return CreateDecodeTime();
    case "trun"_4cc: return CreateTrackRun();
    case "trik"_4cc: return CreateTrickPlay();
    case "sdtp"_4cc: return CreatePicType();
    case "subs"_4cc: return CreateSubSampleInformation();
    case "senc"_4cc: return CreateSampleEncryption();
    default: return MP4_STATUS_UNSUPPORTED;
  }
}

Status CTrackFragmentAtom::CreateTrackRun() {
  const Status status = CreateListed<CTrackFragmentRunAtom>();
  if (status != MP4_STATUS_BOX_OVERRUN && status != MP4_STATUS_INVALID_DATA) return status;
  // The failed run was not listed, so this counts just the runs kept so far. If two are kept and
  // the next two fail, `lostRuns` gets 2 twice.
  lostRuns.push_back(
      static_cast<uint32_t>(std::ranges::count(childList, "trun"_4cc, &CMP4BaseAtom::GetType)));
  return MP4_STATUS_OK;
}

// The box is kept even if its read fails.
Status CTrackFragmentAtom::CreateTrickPlay() {
  // CreateListed would discard a child whose read fails, so its steps are taken singly here. A
  // failure to append outweighs the read's status.
  std::unique_ptr<CTrickPlayBox> child;
  const Status status = MakeChild(child);
  if (!child) return status;
  const Status appended = AppendChild(std::move(child));
  return appended < 0 ? appended : status;
}

uint64_t CTrackFragmentAtom::GetSampleCount() const {
  uint64_t count = 0;
  for (const auto& child : childList) {
    if (child->GetType() != "trun"_4cc) continue;
    // The cast relies on CreateTrackRun being what lists 'trun' children. The sum is 64 bits wide,
    // as several 32-bit counts can exceed 32 bits.
    count += static_cast<const CTrackFragmentRunAtom&>(*child).sampleCount;
  }
  return count;
}

// Nothing reads its sequence number, so that a damaged one costs nothing.
Status CMovieFragmentAtom::CreateFragmentHeader() {
  const Status status = CreateSingle(mfhd);
  return status == MP4_STATUS_BOX_OVERRUN ? MP4_STATUS_OK : status;
}

Status CMovieFragmentAtom::CreateChild(FourCC childType) {
  switch (childType) {
    case "mfhd"_4cc: return CreateFragmentHeader();
    case "traf"_4cc: return CreateTrackFragment();
    default: return MP4_STATUS_UNSUPPORTED;
  }
}

CTrackFragmentAtom* CMovieFragmentAtom::GetTrackFragment(uint32_t index) const {
  for (const auto& child : childList) {
    // The index goes down only at a 'traf', since && skips the decrement for other types. For
    // index 1 in mfhd, traf, traf, the first traf lowers it to 0 and the second matches.
    if (child->GetType() == "traf"_4cc && index-- == 0) {
      return static_cast<CTrackFragmentAtom*>(child.get());
    }
  }
  return nullptr;
}

uint32_t CMovieFragmentAtom::GetTrackFragmentCount() const {
  return static_cast<uint32_t>(std::ranges::count(childList, "traf"_4cc, &CMP4BaseAtom::GetType));
}
