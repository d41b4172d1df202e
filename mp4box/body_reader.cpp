/*
 * Keeps a box's byte count and status while its fields are read: Fits checks the room, the stream
 * delivers, and Account records the outcome. Finish then skips whatever the fields left over.
 */
#include "mp4box/body_reader.h"

#include <algorithm>

#include "spl/saturate.h"

void BodyReader::Account(Status result, uint64_t count) {
  if (Failed()) return;
  if (result != MP4_STATUS_OK) status = result;
  // A failed result adds nothing, while the end of the data still counts; a huge count stops at
  // the maximum instead of wrapping to a small one.
  if (!Failed()) box.bytesRead = SPL::SaturatingAdd(box.bytesRead, count);
}

void BodyReader::VersionAndFlags() {
  U8(fullBox->version);
  U24(fullBox->flags);
}

void BodyReader::Skip(uint64_t count) {
  if (!Failed() && Fits(count)) Account(stream.Read(nullptr, count), count);
}

void BodyReader::Bytes(std::span<uint8_t> field) {
  if (!Failed() && Fits(field.size())) {
    Account(stream.Read(field.data(), field.size()), field.size());
  }
}

void BodyReader::Text(std::string& field, uint64_t count) {
  std::vector<uint8_t> block;
  Bytes(block, count);
  if (!Ok()) return;
  Fail(GuardAllocation([&] {
    field.assign(block.begin(), std::ranges::find(block, 0));
    return MP4_STATUS_OK;
  }));
}

void BodyReader::Discard(uint64_t count) {
  if (!Failed() && Fits(count)) Account(stream.SkipUpTo(count), count);
}

bool BodyReader::Fits(uint64_t count) {
  if (!withinBox || count <= Left()) return true;
  // Exactly what is left always fits, so the call back into Fits ends there.
  Discard(Left());
  Fail(MP4_STATUS_BOX_OVERRUN);
  return false;
}

Status BodyReader::FinishFields() {
  if (Overran()) Fail(MP4_STATUS_BOX_OVERRUN);
  return status;
}

Status BodyReader::Finish() {
  if (FinishFields() < 0) return status;
  (void)stream.SkipUpTo(Left());  // the parent's next read meets whatever went wrong here
  box.bytesRead = box.GetSize();
  return status;
}
