/*
 * Reads the children of one form of 'meta' in a loop of its own, and creates the typed children of
 * the other on request by type.
 */
#include "mp4box/metadata/meta_atoms.h"

#include "mp4box/opaque_atoms.h"

// The child is listed before it is read, so it stays even if its read fails. The list owns it and
// `member` only points at it; a second child of the same type moves the pointer.
template <typename Child>
Status CGenericMetaAtom::KeepAndRead(Child*& member, const CMP4BaseAtom& header,
                                     CMP4BaseStream* stream) {
  return GuardAllocation([&] {
    childList.push_back(std::make_unique<Child>(header));
    member = static_cast<Child*>(childList.back().get());
    return member->Read(stream);
  });
}

Status CGenericMetaAtom::ReadChild(const CMP4BaseAtom& header, CMP4BaseStream* stream) {
  switch (header.GetType()) {
    case "hdlr"_4cc: return KeepAndRead(hdlr, header, stream);
    case "xml "_4cc: return KeepAndRead(xml, header, stream);
    // Read through a temporary, so nothing of a child of another type is kept.
    default: return CMP4UnknownAtom(header).Read(stream);
  }
}

Status CGenericMetaAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  while (body.Ok() && body.Left() > 0) {
    CMP4BaseAtom header;
    body.Account(header.Read(stream), 0);
    if (!body.Ok()) break;

    const Status status = ReadChild(header, stream);
    // These two failures are not damage in the child, so they are passed on.
    if (status == MP4_STATUS_NO_MEMORY || status == MP4_STATUS_IO_ERROR) return status;
    // The child is charged at its declared size with an OK status, which keeps its own failure out
    // of the result.
    body.Account(MP4_STATUS_OK, header.GetSize());
    if (status < 0) break;
  }
  return body.Failed() ? body.Result() : MP4_STATUS_OK;
}

// Under the settings in force while files are read, SetHandler leaves the file's handler alone.
Status CMetaAtom::CreateHandler() {
  const Status created = CreateRetained(hdlr);
  if (created < 0) return created;
  const Status named = hdlr->SetHandler("meta"_4cc, 0);
  return named < 0 ? named : created;
}

Status CMetaAtom::CreateMetaChild(FourCC childType) {
  switch (childType) {
    case "hdlr"_4cc: return CreateHandler();
    case "xml "_4cc: return CreateRetained(xml);
    default: return MP4_STATUS_OK;
  }
}

// Unlike CreateMetaChild, this reports other types as unsupported.
Status CMetaAtom::CreateChild(FourCC childType) {
  switch (childType) {
    case "hdlr"_4cc:
    case "xml "_4cc: return CreateMetaChild(childType);
    default: return MP4_STATUS_UNSUPPORTED;
  }
}
