#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "mp4box/data_reader.h"
#include "mp4box/status.h"

// The big-endian byte and bit stream of the box library. It reads from memory, from a C file or
// through a reader (in that order, should it have several), and it writes into memory.
class CMP4BaseStream {
 public:
  // A memory source or write buffer belongs to the stream and replaces an earlier one; a file or a
  // reader is borrowed.
  Status OpenMemoryCopy(const uint8_t* data, uint64_t size);
  Status AttachBuffer(std::unique_ptr<uint8_t[]> data, uint64_t size);
  Status OpenFile(std::FILE* source);
  Status OpenReader(IMP4DataReader* source);
  Status CreateWriteBuffer(uint64_t size);

  uint64_t GetPosition() const { return position; }
  uint64_t GetRemaining() const { return remaining; }

  // Where the source's first byte lies in the file; box headers add it to their offsets.
  uint64_t GetBaseOffset() const { return baseOffset; }
  void SetBaseOffset(uint64_t offset) { baseOffset = offset; }

  // Reads `count` bytes, or skips them when `out` is null. An `absoluteOffset` of 0 means the
  // current position, which moves; if too few bytes are left, the result is MP4_STATUS_END_OF_DATA
  // and nothing changes. Any other offset is read without moving.
  Status Read(uint8_t* out, uint64_t count, uint64_t absoluteOffset = 0);

  // Reads at any offset, 0 included, without moving.
  Status ReadAt(uint8_t* out, uint64_t count, uint64_t offset);

  // Skips `count` bytes, or with MP4_STATUS_END_OF_DATA as many as are left.
  Status SkipUpTo(uint64_t count);

  // Tells a reader that the next reads lie within `count` bytes from the position, so that it reads
  // no further ahead (see IMP4DataReader::ExpectReads).
  void ExpectReads(uint64_t count) {
    if (reader != nullptr) reader->ExpectReads(position, count);
  }

  // A number that the end of the data cuts short reads as 0, uses up the bytes that are left and
  // gives MP4_STATUS_END_OF_DATA.
  Status ReadU8(uint8_t* value);
  Status ReadU16(uint16_t* value);
  Status ReadU24(uint32_t* value);
  Status ReadU32(uint32_t* value);
  Status ReadU64(uint64_t* value);
  Status ReadFixed8_8(float* value);
  Status ReadFixed16_16(float* value);

  // Bit fields must end on a byte boundary before whole bytes are read again. Bits past the end
  // read as 0 with MP4_STATUS_END_OF_DATA.
  Status ReadBit(uint8_t* bit);
  Status ReadBits(int32_t count, uint32_t* value);

  static Status Unsupported() { return MP4_STATUS_UNSUPPORTED_OPERATION; }

  uint8_t* GetBuffer() const { return buffer.get(); }
  uint32_t GetBytesWritten() const { return static_cast<uint32_t>(bytesWritten); }
  uint64_t GetBytesWritten64() const { return bytesWritten; }

  // A write fails with MP4_STATUS_UNSUPPORTED_OPERATION without a buffer, and with
  // MP4_STATUS_IO_ERROR, touching nothing, when it does not fit. A null `source` writes zeros.
  Status WriteBytes(const uint8_t* source, uint64_t count);
  Status WriteU8(uint8_t value) { return WriteNumber(value, 1); }
  Status WriteU16(uint16_t value) { return WriteNumber(value, 2); }
  Status WriteU24(uint32_t value) { return WriteNumber(value, 3); }
  Status WriteU32(uint32_t value) { return WriteNumber(value, 4); }
  Status WriteU64(uint64_t value) { return WriteNumber(value, 8); }
  Status WriteFixed8_8(float value);
  Status WriteFixed16_16(float value);
  Status WriteBit(uint8_t bit) { return WriteBits(1, bit); }
  Status WriteBits(int32_t count, uint32_t value);
  void ByteAlign();

 private:
  Status Allocate(uint64_t size);
  template <typename T>
  Status ReadNumber(T* value, size_t width);
  Status WriteNumber(uint64_t value, size_t width);
  Status CheckRoom(uint64_t count) const;
  void LeaveBitByte();

  std::FILE* file = nullptr;
  IMP4DataReader* reader = nullptr;
  std::unique_ptr<uint8_t[]> buffer;
  uint64_t bufferSize = 0;
  uint64_t cursor = 0;  // the next byte of `buffer` to read or write
  uint64_t remaining = 0;
  uint64_t position = 0;
  uint64_t bitPosition = 0;  // bits already taken from the byte at `position`
  uint64_t bytesWritten = 0;
  uint64_t bitsWritten = 0;
  uint64_t baseOffset = 0;
};
