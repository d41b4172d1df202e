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

// The loop never repositions the stream: it goes by the children's declared sizes and relies on
// each to end there. Every round uses up at least a header, so it cannot outlast the data.
Status CMP4ContainerAtom::Read(CMP4BaseStream* source) {
  stream = source;
  Status status = MP4_STATUS_OK;
  while (bytesRead < GetSize()) {
    CMP4BaseAtom header;
    status = header.Read(stream);
    if (status != MP4_STATUS_OK) break;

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
