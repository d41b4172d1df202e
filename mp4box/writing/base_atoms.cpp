#include "mp4box/base_atom.h"
#include "mp4box/container_atom.h"
#include "mp4box/opaque_atoms.h"
#include "mp4box/writing/body_writer.h"

namespace {

void LayOutHeader(const CMP4BaseAtom& box, BodyWriter& out) {
  out.U32(box.size);
  out.U32(box.type);
  if (box.size == 1) out.U64(box.largeSize);
  if (box.type == "uuid"_4cc) out.Bytes(box.userType);
}

}  // namespace

void CMP4BaseAtom::MakeLarge() {
  size = 1;
  largeSize = 0;
}

Status CMP4BaseAtom::ComputeSize() {
  if (!HasContent()) {
    largeSize = size = 0;
    return MP4_STATUS_OK;
  }
  BodyWriter measure;
  LayOutHeader(*this, measure);
  WriteBody(measure);
  if (measure.Failed()) return measure.Result();

  if (size == 1) {
    largeSize = measure.Count();
  } else if (measure.Count() <= UINT32_MAX) {
    size = static_cast<uint32_t>(measure.Count());
  } else {
    return MP4_STATUS_WRITE_SIZE_MISMATCH;
  }
  return MP4_STATUS_OK;
}

void CMP4BaseAtom::WriteHeader(BodyWriter& out) {
  out.Fail(ComputeSize());
  LayOutHeader(*this, out);
  bytesWritten = out.Count();
}

Status CMP4BaseAtom::Write(CMP4BaseStream* stream) {
  if (!HasContent()) return ComputeSize();
  BodyWriter out(stream);
  WriteHeader(out);
  if (!out.Failed()) WriteBody(out);
  bytesWritten = out.Count();
  if (bytesWritten != GetSize()) out.Fail(MP4_STATUS_WRITE_SIZE_MISMATCH);
  return out.Result();
}

void CMP4FullAtom::WriteBody(BodyWriter& body) { body.VersionAndFlags(*this); }

void CMP4AtomWithData::SetDataSize(uint64_t payloadSize, bool large) {
  dataSize = payloadSize;
  largeSize = large ? payloadSize : 0;
  size = large ? 1 : static_cast<uint32_t>(payloadSize);
  if (!large && size == 1) size = 0;  // a 1 would ask for the 64-bit form
}

// Only ComputeSize comes here: each Write below has its own way with the payload.
void CMP4AtomWithData::WriteBody(BodyWriter& body) { body.Zeros(dataSize); }

Status CMP4AtomWithData::Write(CMP4BaseStream* stream) {
  BodyWriter out(stream);
  WriteHeader(out);
  return out.Result();
}

Status CMP4UnknownAtom::Write(CMP4BaseStream* /*stream*/) { return MP4_STATUS_OK; }

Status CMP4FreeSpaceAtom::Write(CMP4BaseStream* stream) {
  BodyWriter out(stream);
  WriteHeader(out);
  out.Zeros(dataSize);
  bytesWritten = out.Count();
  return out.Result();
}

Status CMP4MediaDataAtom::Write(CMP4BaseStream* stream) {
  BodyWriter out(stream);
  WriteHeader(out);
  for (const auto& chunk : chunks) out.Bytes(chunk);
  return out.Result();
}

void CMP4BaseContainerAtom::WriteChildren(BodyWriter& body) {
  for (const auto& child : childList) body.Box(*child);
}

void CMP4ContainerAtom::WriteBody(BodyWriter& body) { WriteChildren(body); }

Status CMP4ContainerAtom::Init() {
  return GuardAllocation([this] {
    RegisterDefaultChildren();
    return CreateRegisteredChildren();
  });
}

Status CMP4ContainerAtom::CreateRegisteredChildren() {
  Status status = MP4_STATUS_OK;
  for (const FourCC childType : defaultChildTypes) {
    status = CreateChild(childType);
    if (status < 0) break;
  }
  return status;
}
