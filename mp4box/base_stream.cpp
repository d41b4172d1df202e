/*
 * Reads bytes, big-endian numbers and bits from a memory buffer, a C file or a reader. Numbers and
 * skips go through Read, which moves `cursor`, `position` and `remaining` together once it has
 * succeeded; ReadAt fetches from a given offset and moves none of them. Bit reads peek at the
 * current byte through ReadAt and pass over it only after its eighth bit. A file has to stand at
 * `position` between calls, because sequential reads start from wherever it stands.
 */
#include "mp4box/base_stream.h"

#include <algorithm>
#include <cstring>

#include "mp4box/large_file.h"
#include "spl/big_endian.h"

namespace {

// A reader takes its size as a signed 32-bit number.
constexpr uint64_t kLargestReaderRequest = uint64_t{1} << 30;

bool SeekTo(std::FILE* file, uint64_t offset) {
  return SeekFile(file, static_cast<int64_t>(offset), SEEK_SET);
}

}  // namespace

Status CMP4BaseStream::AttachBuffer(std::unique_ptr<uint8_t[]> data, uint64_t size) {
  if (!data) return MP4_STATUS_INVALID_ARGUMENT;
  buffer = std::move(data);
  bufferSize = remaining = size;
  cursor = position = bitPosition = bytesWritten = bitsWritten = 0;
  return MP4_STATUS_OK;
}

Status CMP4BaseStream::Allocate(uint64_t size) {
  // The old block goes first, so the two never occupy memory at once; a failed allocation leaves
  // no buffer and nothing remaining.
  buffer.reset();
  bufferSize = remaining = cursor = 0;
  return GuardAllocation(
      [&] { return AttachBuffer(std::make_unique_for_overwrite<uint8_t[]>(size), size); });
}

Status CMP4BaseStream::OpenMemoryCopy(const uint8_t* data, uint64_t size) {
  if (data == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  if (const Status status = Allocate(size); status < 0) return status;
  std::memcpy(buffer.get(), data, size);
  return MP4_STATUS_OK;
}

Status CMP4BaseStream::OpenFile(std::FILE* source) {
  if (source == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  file = source;
  // The size is the offset of the file's end, after which the file is rewound for the first
  // sequential read.
  const int64_t size = SeekFile(file, 0, SEEK_END) ? TellFile(file) : -1;
  if (size < 0 || !SeekTo(file, 0)) return MP4_STATUS_INVALID_ARGUMENT;
  remaining = static_cast<uint64_t>(size);
  return MP4_STATUS_OK;
}

Status CMP4BaseStream::OpenReader(IMP4DataReader* source) {
  if (source == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  reader = source;
  remaining = reader->GetSize();
  return MP4_STATUS_OK;
}

// A file is left standing at `position`.
Status CMP4BaseStream::ReadAt(uint8_t* out, uint64_t count, uint64_t offset) {
  if (buffer) {
    // The subtraction cannot wrap once `offset` is known to fit: with 10 bytes, offset 8 and count
    // 3, 3 exceeds the 2 left.
    if (offset > bufferSize || count > bufferSize - offset) return MP4_STATUS_IO_ERROR;
    std::memcpy(out, &buffer[offset], count);
  } else if (file != nullptr) {
    if (!SeekTo(file, offset)) return MP4_STATUS_INVALID_ARGUMENT;
    const bool whole = std::fread(out, 1, count, file) == count;
    if (!SeekTo(file, position) || !whole) return MP4_STATUS_IO_ERROR;
  } else if (reader != nullptr) {
    // A count of 2.5 GiB goes out as requests of 1, 1 and 0.5 GiB, each of which fits the signed
    // size.
    for (uint64_t done = 0; done < count; done += kLargestReaderRequest) {
      const auto size = static_cast<int32_t>(std::min(count - done, kLargestReaderRequest));
      uint32_t bytesRead = 0;
      if (reader->Read(out + done, size, offset + done, &bytesRead) != MP4_STATUS_OK) {
        return MP4_STATUS_IO_ERROR;
      }
    }
  }
  return MP4_STATUS_OK;
}

Status CMP4BaseStream::Read(uint8_t* out, uint64_t count, uint64_t absoluteOffset) {
  if (absoluteOffset != 0) {
    return out != nullptr ? ReadAt(out, count, absoluteOffset) : MP4_STATUS_OK;
  }
  if (count > remaining) return MP4_STATUS_END_OF_DATA;

  if (!buffer && file != nullptr) {
    const bool done =
        out != nullptr ? std::fread(out, 1, count, file) == count : SeekTo(file, position + count);
    if (!done) return MP4_STATUS_IO_ERROR;
  } else if (out != nullptr) {
    if (const Status status = ReadAt(out, count, buffer ? cursor : position); status < 0) {
      return status;
    }
  }
  cursor += count;
  position += count;
  remaining -= count;
  return MP4_STATUS_OK;
}

Status CMP4BaseStream::SkipUpTo(uint64_t count) {
  if (count <= remaining) return Read(nullptr, count);
  const Status status = Read(nullptr, remaining);
  return status < 0 ? status : MP4_STATUS_END_OF_DATA;
}

template <typename T>
Status CMP4BaseStream::ReadNumber(T* value, size_t width) {
  uint8_t bytes[sizeof(T)] = {};
  // Fills the low end of the zeroed array, so a 3-byte number AB CD EF in a 32-bit type loads from
  // 00 AB CD EF as 0x00ABCDEF.
  const Status status =
      width <= remaining ? Read(bytes + sizeof(T) - width, width) : SkipUpTo(width);
  *value = status == MP4_STATUS_OK ? SPL::LoadBigEndian<T>(bytes) : T{0};
  return status;
}

Status CMP4BaseStream::ReadU8(uint8_t* value) { return ReadNumber(value, 1); }
Status CMP4BaseStream::ReadU16(uint16_t* value) { return ReadNumber(value, 2); }
Status CMP4BaseStream::ReadU24(uint32_t* value) { return ReadNumber(value, 3); }
Status CMP4BaseStream::ReadU32(uint32_t* value) { return ReadNumber(value, 4); }
Status CMP4BaseStream::ReadU64(uint64_t* value) { return ReadNumber(value, 8); }

// Unsigned, with 8 fraction bits: the word 0x0180 gives 384 / 256 = 1.5.
Status CMP4BaseStream::ReadFixed8_8(float* value) {
  uint16_t word = 0;
  const Status status = ReadU16(&word);
  *value = static_cast<float>(word) / 0x100;
  return status;
}

Status CMP4BaseStream::ReadFixed16_16(float* value) {
  uint32_t word = 0;
  const Status status = ReadU32(&word);
  *value = static_cast<float>(word) / 0x10000;
  return status;
}

// Steps over the byte whose eight bits have all been taken.
void CMP4BaseStream::LeaveBitByte() {
  if (bitPosition != 8) return;
  bitPosition = 0;
  (void)Read(nullptr, 1);  // should a file refuse, so will the next read
}

Status CMP4BaseStream::ReadBit(uint8_t* bit) {
  *bit = 0;
  // Stepping over a used-up byte comes before the check, so that `remaining` no longer counts that
  // byte.
  LeaveBitByte();
  if (remaining == 0) return MP4_STATUS_END_OF_DATA;
  uint8_t byte = 0;
  // Peeks without moving, as the byte's other bits may still be wanted; 0xA0 gives 1, 0, 1 from
  // the top bit down.
  if (const Status status = ReadAt(&byte, 1, buffer ? cursor : position); status < 0) return status;
  *bit = byte >> (7 - bitPosition++) & 1;
  return MP4_STATUS_OK;
}

Status CMP4BaseStream::ReadBits(int32_t count, uint32_t* value) {
  *value = 0;
  if (count < 1) return MP4_STATUS_OK;
  // Only a field that lies within one byte leaves that byte as soon as it is used up; after any
  // other, that waits for the next bit read.
  const bool withinByte = bitPosition + static_cast<uint64_t>(count) <= 8;
  Status status = MP4_STATUS_OK;
  // The end of the data is no failure, so the loop goes on shifting in zeros: with only the bits
  // 101 left, a 5-bit field gives 10100, or 20.
  for (int32_t i = 0; i < count && status >= 0; ++i) {
    uint8_t bit = 0;
    status = ReadBit(&bit);
    *value = *value << 1 | bit;
  }
  if (withinByte) LeaveBitByte();
  return status;
}
