#include "mp4box/container_atom.h"

#include <algorithm>

#include "mp4box/opaque_atoms.h"
#include "spl/saturate.h"

CMP4BaseAtom* CMP4BaseContainerAtom::FindChild(FourCC childType) const {
  for (const auto& child : childList) {
    if (child->GetType() == childType) return child.get();
  }
  return nullptr;
}

Status CMP4BaseContainerAtom::AppendChild(std::unique_ptr<CMP4BaseAtom> child) {
  return Append(childList, std::move(child));
}

// Most boxes have a few children: room for four at once spares a file of many small ones, such as
// fragments, most of the allocations of growing lists.
Status CMP4BaseContainerAtom::Append(ChildList& list, std::unique_ptr<CMP4BaseAtom> child) {
  constexpr size_t kFirstRoom = 4;
  return GuardAllocation([&] {
    if (list.capacity() == 0) list.reserve(kFirstRoom);
    list.push_back(std::move(child));
    return MP4_STATUS_OK;
  });
}

// Searching from the back keeps a file that repeats one child over and over at linear cost.
bool CMP4BaseContainerAtom::Remove(ChildList& list, const CMP4BaseAtom* child) {
  const auto found = std::find_if(list.rbegin(), list.rend(),
                                  [child](const auto& listed) { return listed.get() == child; });
  if (found == list.rend()) return false;
  list.erase(std::next(found).base());
  return true;
}

namespace {

// A box that claims to run past the end of its parent is read as if it ended there, where the
// parent's next sibling begins, and one that claims less than its header as if it were that header
// alone, which the stream has passed. Its size is damaged, or that of a box before it, which then
// put the loop among the bytes of a box; what is left of the parent may be lost, but the parent
// ends where it says, so that the boxes after it are read where they lie.
void EndWithin(CMP4BaseAtom& header, uint64_t room) {
  const uint64_t size = std::min(std::max(header.GetSize(), header.GetBytesRead()), room);
  if (size == header.GetSize()) return;
  if (header.largeSize != 0) {
    header.largeSize = size;
  } else {
    header.size = static_cast<uint32_t>(size);
  }
}

}  // namespace

// The loop never repositions the stream: it goes by the children's declared sizes, held within its
// own, and relies on each to end there. Every round uses up at least a header, so it cannot outlast
// the data. Bytes too few for a header end the box.
Status CMP4ContainerAtom::Read(CMP4BaseStream* source) {
  stream = source;
  Status status = MP4_STATUS_OK;
  while (bytesRead < GetSize()) {
    const uint64_t room = GetSize() - bytesRead;
    if (room < kShortHeaderSize) {
      status = stream->SkipUpTo(room);
      if (status >= 0) bytesRead = GetSize();
      break;
    }
    CMP4BaseAtom header;
    status = header.Read(stream);
    if (status != MP4_STATUS_OK) break;
    EndWithin(header, room);

    pendingHeader = &header;
    status = CreateChild(header.GetType());
    const bool unknown = status == MP4_STATUS_UNSUPPORTED;
    if (unknown) status = SkipUnknownChild();
    pendingHeader = nullptr;

    if (status < 0 || (status == MP4_STATUS_END_OF_DATA && !unknown)) break;
    bytesRead = SPL::SaturatingAdd(bytesRead, header.GetSize());
  }
  return status;
}

Status CMP4ContainerAtom::SkipUnknownChild() {
  return CMP4UnknownAtom(*pendingHeader).Read(stream);
}
