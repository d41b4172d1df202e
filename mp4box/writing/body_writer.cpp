#include "mp4box/writing/body_writer.h"

#include "spl/saturate.h"

BodyWriter::BodyWriter(CMP4BaseStream* target) : stream(target) {
  if (target == nullptr) Fail(MP4_STATUS_UNSUPPORTED_OPERATION);
}

void BodyWriter::Account(Status result, uint64_t count) {
  if (Failed()) return;
  if (result < 0) {
    status = result;
  } else {
    byteCount = SPL::SaturatingAdd(byteCount, count);
  }
}

void BodyWriter::Block(const uint8_t* source, uint64_t count) {
  if (!Failed()) Account(Measuring() ? MP4_STATUS_OK : stream->WriteBytes(source, count), count);
}

void BodyWriter::VersionAndFlags(const CMP4FullAtom& box) {
  U8(box.version);
  U24(box.flags);
}

void BodyWriter::Text(std::string_view text) {
  Block(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void BodyWriter::Box(CMP4BaseAtom& child) {
  if (Failed()) return;
  if (Measuring()) {
    const Status result = child.ComputeSize();
    return Account(result, child.GetSize());
  }
  // An opaque box may succeed without writing all that its size counts. Going by the stream lets
  // the parent's size check find that out.
  const uint64_t start = stream->GetBytesWritten64();
  const Status result = child.Write(stream);
  Account(result, stream->GetBytesWritten64() - start);
}
