#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mp4box/base_atom.h"

// Takes the layout of a box, field by field, and either writes it or only measures it. It counts
// the bytes, and after a failure it does nothing more.
class BodyWriter {
 public:
  BodyWriter() = default;  // measures
  explicit BodyWriter(CMP4BaseStream* target);

  void VersionAndFlags(const CMP4FullAtom& box);
  void U8(uint8_t value) { Put(&CMP4BaseStream::WriteU8, value, 1); }
  void U16(uint16_t value) { Put(&CMP4BaseStream::WriteU16, value, 2); }
  void U24(uint32_t value) { Put(&CMP4BaseStream::WriteU24, value, 3); }
  void U32(uint32_t value) { Put(&CMP4BaseStream::WriteU32, value, 4); }
  void U64(uint64_t value) { Put(&CMP4BaseStream::WriteU64, value, 8); }
  void Fixed8_8(float value) { Put(&CMP4BaseStream::WriteFixed8_8, value, 2); }
  void Fixed16_16(float value) { Put(&CMP4BaseStream::WriteFixed16_16, value, 4); }
  void Bytes(std::span<const uint8_t> bytes) { Block(bytes.data(), bytes.size()); }
  void Text(std::string_view text);  // without a terminator
  void Zeros(uint64_t count) { Block(nullptr, count); }
  void Box(CMP4BaseAtom& child);

  // For contents whose size follows from a count that the builder sets: they measure `count` bytes,
  // and `write` runs only when writing. If the two disagree, the box's size check finds out.
  template <typename WriteContents>
  void Declared(uint64_t count, WriteContents&& write) {
    if (Measuring()) return Account(MP4_STATUS_OK, count);
    if (!Failed()) write();
  }

  // Does nothing unless `result` is a failure.
  void Fail(Status result) { Account(result, 0); }

  bool Measuring() const { return stream == nullptr; }
  bool Failed() const { return status < 0; }
  Status Result() const { return status; }
  uint64_t Count() const { return byteCount; }

 private:
  template <typename T>
  void Put(Status (CMP4BaseStream::*write)(T), T value, uint64_t width) {
    if (!Failed()) Account(Measuring() ? MP4_STATUS_OK : (stream->*write)(value), width);
  }
  void Block(const uint8_t* source, uint64_t count);
  void Account(Status result, uint64_t count);

  CMP4BaseStream* stream = nullptr;
  uint64_t byteCount = 0;
  Status status = MP4_STATUS_OK;
};

// The first `count` rows of a table, or all of them if there are fewer.
template <typename Row>
std::span<const Row> FirstRows(const std::vector<Row>& rows, uint32_t count) {
  return {rows.data(), std::min<size_t>(rows.size(), count)};
}
