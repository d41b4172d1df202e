#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "mp4box/base_atom.h"
#include "spl/big_endian.h"

// The rule that every box body shares, so that a Read is little more than a list of its fields.
//
// Each field counts toward the box's `bytesRead`. After a failure nothing more is read. When the
// data ends, the missing fields are 0 but still count, so a box too small for its fields is an
// overrun whether or not their bytes exist. Nothing is allocated for bytes that are not there.
class BodyReader {
 public:
  BodyReader(CMP4BaseAtom& atom, CMP4BaseStream& source) : box(atom), stream(source) {}
  BodyReader(CMP4FullAtom& atom, CMP4BaseStream& source)
      : box(atom), fullBox(&atom), stream(source) {}

  // For a box that its parent can do without: nothing beyond its end is read. A field, block or
  // skip that would reach past the end fails the read with MP4_STATUS_BOX_OVERRUN and leaves the
  // stream there, where the parent's next box begins.
  void StayWithinBox() { withinBox = true; }

  void VersionAndFlags();

  // A field may be wider than it is stored; a signed one of the stored width keeps its sign.
  void U8(std::integral auto& field) { Number(field, &CMP4BaseStream::ReadU8, 1); }
  void U16(std::integral auto& field) { Number(field, &CMP4BaseStream::ReadU16, 2); }
  void U24(std::integral auto& field) { Number(field, &CMP4BaseStream::ReadU24, 3); }
  void U32(std::integral auto& field) { Number(field, &CMP4BaseStream::ReadU32, 4); }
  void U64(std::integral auto& field) { Number(field, &CMP4BaseStream::ReadU64, 8); }
  // A time or duration of a full box: 64 bits in version 1, else 32. After VersionAndFlags.
  void VersionedU64(uint64_t& field) {
    if (fullBox->version == 1) {
      U64(field);
    } else {
      U32(field);
    }
  }
  void Fixed8_8(float& field) { Number(field, &CMP4BaseStream::ReadFixed8_8, 2); }
  void Fixed16_16(float& field) { Number(field, &CMP4BaseStream::ReadFixed16_16, 4); }

  // Blocks are all or nothing: when the data ends inside one, the stream does not move and a
  // container stays empty.
  void Skip(uint64_t count);
  void Bytes(std::span<uint8_t> field);
  void Bytes(std::vector<uint8_t>& field, uint64_t count) { Table<uint8_t>(field, count); }

  // A block of `count` bytes, of which those before the first 0 are kept.
  void Text(std::string& field, uint64_t count);

  // `count` rows, each made of nothing but big-endian Words. Nothing is allocated for rows that
  // the data does not hold, or that a box which stays within itself has no room for.
  template <typename Word, typename Row>
  void Table(std::vector<Row>& rows, uint64_t count);

  // The same for a table each of whose rows stands on its own, in a box that stays within itself.
  // Of a count that runs past the box, as some writers leave one too high, the rows that lie wholly
  // within it are read and the count stays as stored: the table is short, not lost.
  template <typename Word, typename Row>
  void RowsWithinBox(std::vector<Row>& rows, uint64_t count) {
    Table<Word>(rows, RowCountWithinBox<Row>(count));
  }
  template <typename Row>
  uint64_t RowCountWithinBox(uint64_t count) const {
    return RowCountWithinBox(count, sizeof(Row));
  }
  // The same for rows that are read field by field, of `rowSize` bytes as stored.
  uint64_t RowCountWithinBox(uint64_t count, uint64_t rowSize) const {
    return std::min<uint64_t>(count, Left() / rowSize);
  }

  // Passes over `count` bytes as if they were read field by field: when the data ends among them,
  // what is left of it is used up. This ends a loop over a count that the data cannot honour.
  void Discard(uint64_t count);

  // Takes in the result of reading something else from the stream, which used `count` bytes.
  void Account(Status result, uint64_t count);
  void Fail(Status failure) { Account(failure, 0); }

  uint64_t Left() const { return Overran() ? 0 : box.GetSize() - box.bytesRead; }
  bool Overran() const { return box.bytesRead > box.GetSize(); }
  bool SourceHolds(uint64_t count) const { return count <= stream.GetRemaining(); }

  bool Ok() const { return status == MP4_STATUS_OK; }  // no failure, and the data has not ended
  bool Failed() const { return status < 0; }

  // Three ways to end. Result is the status so far; FinishFields also reports an overrun; Finish
  // also skips the rest of the box. Should the data end within that rest, the status is unchanged.
  Status Result() const { return status; }
  Status FinishFields();
  Status Finish();

 private:
  template <typename Field, typename Stored>
  void Number(Field& field, Status (CMP4BaseStream::*read)(Stored*), uint64_t width) {
    static_assert(sizeof(Field) >= sizeof(Stored));
    if (Failed() || !Fits(width)) return;
    Stored value{};
    Account((stream.*read)(&value), width);
    field = static_cast<Field>(value);
  }

  bool Fits(uint64_t count);  // within the box, when it must stay there

  CMP4BaseAtom& box;
  CMP4FullAtom* fullBox = nullptr;
  CMP4BaseStream& stream;
  Status status = MP4_STATUS_OK;
  bool withinBox = false;
};

template <typename Word, typename Row>
void BodyReader::Table(std::vector<Row>& rows, uint64_t count) {
  static_assert(std::has_unique_object_representations_v<Row> && sizeof(Row) % sizeof(Word) == 0);
  rows.clear();
  if (Failed()) return;
  const uint64_t byteCount = count <= UINT64_MAX / sizeof(Row) ? count * sizeof(Row) : UINT64_MAX;
  if (!Fits(byteCount)) return;
  if (!SourceHolds(byteCount)) return Account(MP4_STATUS_END_OF_DATA, byteCount);

  Fail(GuardAllocation([&] {
    rows.resize(count);
    return MP4_STATUS_OK;
  }));
  const std::span bytes(reinterpret_cast<uint8_t*>(rows.data()), rows.size() * sizeof(Row));
  Bytes(bytes);
  if constexpr (sizeof(Word) > 1) {
    for (size_t i = 0; i < bytes.size(); i += sizeof(Word)) {
      const Word word = SPL::LoadBigEndian<Word>(bytes.data() + i);
      std::memcpy(bytes.data() + i, &word, sizeof word);
    }
  }
}

// Reads the body of a box on behalf of its parent, which needs the stream at the box's end.
template <std::derived_from<CMP4BaseAtom> Box>
Status ReadBody(Box& box, CMP4BaseStream& stream) {
  const Status status = box.Read(&stream);
  if (!Box::kLeavesTailUnread || status != MP4_STATUS_OK) return status;
  return BodyReader(box, stream).Finish();
}
