#include "mp4box/base_stream.h"

#include <cstring>

#include "spl/big_endian.h"
#include "spl/saturate.h"

Status CMP4BaseStream::CreateWriteBuffer(uint64_t size) {
  if (const Status status = Allocate(size); status < 0) return status;
  std::memset(buffer.get(), 0, size);
  return MP4_STATUS_OK;
}

Status CMP4BaseStream::CheckRoom(uint64_t count) const {
  if (!buffer) return MP4_STATUS_UNSUPPORTED_OPERATION;
  return cursor <= bufferSize && count <= bufferSize - cursor ? MP4_STATUS_OK : MP4_STATUS_IO_ERROR;
}

Status CMP4BaseStream::WriteBytes(const uint8_t* source, uint64_t count) {
  if (const Status status = CheckRoom(count); status < 0) return status;
  if (source != nullptr) {
    std::memcpy(buffer.get() + cursor, source, count);
  } else {
    std::memset(buffer.get() + cursor, 0, count);
  }
  cursor += count;
  bytesWritten += count;
  bitsWritten += 8 * count;
  return MP4_STATUS_OK;
}

Status CMP4BaseStream::WriteNumber(uint64_t value, size_t width) {
  uint8_t bytes[sizeof value] = {};
  SPL::StoreBigEndian(bytes, value, width);
  return WriteBytes(bytes, width);
}

Status CMP4BaseStream::WriteFixed8_8(float value) {
  return WriteU16(static_cast<uint16_t>(SPL::TruncateTo<int64_t>(double{value} * 0x100)));
}

Status CMP4BaseStream::WriteFixed16_16(float value) {
  return WriteU32(static_cast<uint32_t>(SPL::TruncateTo<int64_t>(double{value} * 0x10000)));
}

Status CMP4BaseStream::WriteBits(int32_t count, uint32_t value) {
  if (count < 1) return MP4_STATUS_OK;
  const uint64_t bytesTouched = (bitsWritten % 8 + static_cast<uint64_t>(count) + 7) / 8;
  if (const Status status = CheckRoom(bytesTouched); status < 0) return status;
  while (count-- > 0) {
    const uint32_t bit = count < 32 ? value >> count & 1 : 0;
    buffer[cursor] = static_cast<uint8_t>(uint32_t{buffer[cursor]} << 1 | bit);
    if (++bitsWritten % 8 == 0) {
      ++cursor;
      ++bytesWritten;
    }
  }
  return MP4_STATUS_OK;
}

void CMP4BaseStream::ByteAlign() {
  // The byte being filled has room for its own padding.
  (void)WriteBits(static_cast<int32_t>((8 - bitsWritten % 8) % 8), 0);
}
