/*
 * Checks CMP4BaseStream in both directions: big-endian numbers and bit fields read from a memory
 * copy, a reader or a file, and the same written into a buffer of fixed size. Tests on AnySource
 * run once for each kind of source and must call Open first; Next and NextBits then check the
 * status and hand back the value. Write tests start with CreateWriteBuffer and compare the outcome
 * through BytesWritten. Bytes and bits share one position, so mixed calls depend on their order.
 */
#include "mp4box/base_stream.h"

#include <cstdio>
#include <optional>
#include <string>

#include "tests/mp4box/box_io.h"
#include "tests/support/failing_new.h"

namespace test {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// The same behaviour is asked of all three kinds of source.
class AnySource : public testing::TestWithParam<std::string> {
 protected:
  void Open(const Bytes& bytes) {
    if (GetParam() == "memory") {
      ASSERT_EQ(stream.OpenMemoryCopy(bytes.data(), bytes.size()), MP4_STATUS_OK);
    } else if (GetParam() == "reader") {
      ASSERT_EQ(stream.OpenReader(&reader.emplace(bytes)), MP4_STATUS_OK);
    } else {
      file = std::tmpfile();
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
      // The file is handed over without a rewind, its position still behind the last byte written,
      // so reading from the first byte is up to OpenFile.
      ASSERT_EQ(stream.OpenFile(file), MP4_STATUS_OK);
    }
  }
  void TearDown() override {
    if (file != nullptr) std::fclose(file);
  }

  template <typename T>
  T Next(Status (CMP4BaseStream::*read)(T*), Status expected = MP4_STATUS_OK) {
    // 99 is a marker: a failed read that is expected to give 0 must have cleared it.
    T value = 99;
    EXPECT_EQ((stream.*read)(&value), expected);
    return value;
  }
  uint32_t NextBits(int32_t count, Status expected = MP4_STATUS_OK) {
    uint32_t value = 99;
    EXPECT_EQ(stream.ReadBits(count, &value), expected);
    return value;
  }

  // Declared before the stream, which is given its address, so that it is destroyed after the
  // stream.
  std::optional<MemoryReader> reader;
  std::FILE* file = nullptr;
  CMP4BaseStream stream;
};
INSTANTIATE_TEST_SUITE_P(Stream, AnySource, testing::Values("memory", "reader", "file"),
                         [](const auto& source) { return source.param; });

TEST_P(AnySource, ReadsBigEndianNumbers) {
  Open(Hex("F1 F2F3 F4F5F6 F7F8F9FA F0E0D0C0B0A09080 FF80 FFFE4000"));
  EXPECT_EQ(Next(&CMP4BaseStream::ReadU8), 0xF1);
  EXPECT_EQ(Next(&CMP4BaseStream::ReadU16), 0xF2F3);
  EXPECT_EQ(Next(&CMP4BaseStream::ReadU24), 0xF4F5F6u);
  EXPECT_EQ(Next(&CMP4BaseStream::ReadU32), 0xF7F8F9FAu);
  EXPECT_EQ(Next(&CMP4BaseStream::ReadU64), 0xF0E0D0C0B0A09080u);
  // Fixed-point numbers are read as unsigned: FF80 is 255 + 128 / 256 = 255.5, not a negative
  // value.
  EXPECT_EQ(Next(&CMP4BaseStream::ReadFixed8_8), 255.5F);
  EXPECT_EQ(Next(&CMP4BaseStream::ReadFixed16_16), 65534.25F);
  EXPECT_EQ(stream.GetPosition(), 24u);
  EXPECT_EQ(stream.GetRemaining(), 0u);
}

TEST_P(AnySource, LeavesACutBlockAloneButUsesUpACutNumber) {
  Open(Hex("01 02 03 04 05"));
  Bytes block = Fill(4, 0xEE);
  // Three bytes remain after this. A block of 4 fails without touching the buffer or the position,
  // so the next byte is still 3. A 4-byte number then finds two bytes, uses them up and gives 0.
  ASSERT_EQ(stream.Read(nullptr, 2), MP4_STATUS_OK);
  EXPECT_EQ(stream.Read(block.data(), 4), MP4_STATUS_END_OF_DATA);
  EXPECT_EQ(stream.Read(nullptr, UINT64_MAX), MP4_STATUS_END_OF_DATA);
  EXPECT_EQ(block, Fill(4, 0xEE));
  EXPECT_EQ(Next(&CMP4BaseStream::ReadU8), 3);

  EXPECT_EQ(Next(&CMP4BaseStream::ReadU32, MP4_STATUS_END_OF_DATA), 0u);
  EXPECT_EQ(stream.GetPosition(), 5u);
  EXPECT_EQ(stream.Read(block.data(), 0), MP4_STATUS_OK);
}

TEST_P(AnySource, ReadsAtAnOffsetWithoutMoving) {
  Open(Hex("00 01 02 03 04 05"));
  Bytes block(3);
  ASSERT_EQ(stream.Read(nullptr, 4), MP4_STATUS_OK);
  EXPECT_EQ(stream.Read(block.data(), 3, 1), MP4_STATUS_OK);  // more than remains
  EXPECT_EQ(block, Hex("01 02 03"));
  EXPECT_EQ(stream.Read(nullptr, 1, 1), MP4_STATUS_OK);
  EXPECT_EQ(stream.Read(block.data(), 3, 6), MP4_STATUS_IO_ERROR);
  // Offset plus length would wrap past 2^64 here. Only a negative status is asked for, not a
  // particular one.
  EXPECT_LT(stream.Read(block.data(), 3, UINT64_MAX - 1), 0);
  EXPECT_EQ(stream.GetRemaining(), 2u);
  EXPECT_EQ(Next(&CMP4BaseStream::ReadU16), 0x0405);
}

TEST_P(AnySource, ReadsBitsFromTheMostSignificantOn) {
  // The fields of the first byte, 1010 0101, are 1, 0, nothing, 1 and 00101 = 5, which end on a
  // byte boundary before ReadU8. Later, 14 bits of 0x1234 give 0x1234 >> 2 = 0x048D and leave the
  // two last bits, 00.
  Open(Hex("A5 77 FF 1234 89ABCDEF"));
  EXPECT_EQ(Next(&CMP4BaseStream::ReadBit), 1);
  EXPECT_EQ(NextBits(1), 0u);
  EXPECT_EQ(NextBits(0), 0u);
  EXPECT_EQ(NextBits(1), 1u);
  EXPECT_EQ(NextBits(5), 5u);
  EXPECT_EQ(Next(&CMP4BaseStream::ReadU8), 0x77);
  EXPECT_EQ(NextBits(8), 0xFFu);
  EXPECT_EQ(NextBits(14), 0x048Du);
  EXPECT_EQ(NextBits(2), 0u);
  EXPECT_EQ(NextBits(32), 0x89ABCDEFu);
  EXPECT_EQ(stream.GetPosition(), 8u);  // a field over several bytes stays on its last
  EXPECT_EQ(NextBits(9, MP4_STATUS_END_OF_DATA), 0u);
  EXPECT_EQ(stream.GetPosition(), 9u);
}

TEST(Stream, RefusesNullSources) {
  CMP4BaseStream stream;
  EXPECT_EQ(stream.OpenMemoryCopy(nullptr, 1), MP4_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(stream.AttachBuffer(nullptr, 1), MP4_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(stream.OpenFile(nullptr), MP4_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(stream.OpenReader(nullptr), MP4_STATUS_INVALID_ARGUMENT);
}

TEST(Stream, StartsAfreshOnEachBufferAndHasNoneAfterAFailedAllocation) {
  const Bytes bytes = Hex("F0 0F");
  CMP4BaseStream stream;
  uint32_t value = 0;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(stream.OpenMemoryCopy(bytes.data(), bytes.size()), MP4_STATUS_OK);
    // 13 of the 16 bits of F00F give 0xF00F >> 3 = 0x1E01. The three bits left over must not leak
    // into the second round.
    EXPECT_EQ(stream.ReadBits(13, &value), MP4_STATUS_OK);
    EXPECT_EQ(value, 0x1E01u);
  }

  // The failed open also gives up the previous buffer, so later reads meet the end of the data
  // instead of old bytes.
  const FailingNew heap(1);
  EXPECT_EQ(stream.OpenMemoryCopy(bytes.data(), bytes.size()), MP4_STATUS_NO_MEMORY);
  EXPECT_EQ(stream.GetBuffer(), nullptr);
  EXPECT_EQ(stream.ReadU32(&value), MP4_STATUS_END_OF_DATA);
}

TEST(Stream, StaysPutWhenItsReaderFails) {
  MemoryReader reader(Hex("01 02 03 04"));
  reader.failingRead = 1;
  CMP4BaseStream stream;
  uint32_t value = 0;
  ASSERT_EQ(stream.OpenReader(&reader), MP4_STATUS_OK);
  // The position stays at 0 on an I/O error, so the same call can be repeated and gets the same
  // four bytes.
  EXPECT_EQ(stream.ReadU32(&value), MP4_STATUS_IO_ERROR);
  EXPECT_EQ(stream.ReadU32(&value), MP4_STATUS_OK);
  EXPECT_EQ(value, 0x01020304u);
}

TEST(Stream, SkipsBeyondFourGiBWithoutReading) {
  MemoryReader reader({}, 6 * kGiB);
  CMP4BaseStream stream;
  ASSERT_EQ(stream.OpenReader(&reader), MP4_STATUS_OK);
  EXPECT_EQ(stream.Read(nullptr, 5 * kGiB), MP4_STATUS_OK);
  EXPECT_EQ(stream.GetPosition(), 5 * kGiB);
  // Unlike Read with a null buffer, SkipUpTo goes as far as it can: from 5 GiB it stops at the
  // end, 6 GiB, and still reports the shortfall.
  EXPECT_EQ(stream.SkipUpTo(2 * kGiB), MP4_STATUS_END_OF_DATA);
  EXPECT_EQ(stream.GetPosition(), 6 * kGiB);
  EXPECT_EQ(reader.reads, 0u);
}

Bytes BytesWritten(const CMP4BaseStream& stream) {
  return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBytesWritten()};
}

TEST(Stream, WritesNumbersWithTheirFractions) {
  CMP4BaseStream stream;
  ASSERT_EQ(stream.CreateWriteBuffer(64), MP4_STATUS_OK);
  // A braced list is evaluated from left to right, so the writes happen in this order. WriteU24
  // drops the top byte AA, null bytes are written as zeros, and 1.5 becomes 1.5 * 256 = 0x0180.
  for (const Status status :
       {stream.WriteU8(0xF1), stream.WriteU16(0xF2F3), stream.WriteU24(0xAAF4F5F6),
        stream.WriteU32(0xF7F8F9FA), stream.WriteU64(0xF0E0D0C0B0A09080),
        stream.WriteBytes(nullptr, 2), stream.WriteFixed8_8(1.5F), stream.WriteFixed8_8(-1),
        stream.WriteFixed16_16(48000.5F), stream.WriteFixed16_16(-1)}) {
    EXPECT_EQ(status, MP4_STATUS_OK);
  }
  EXPECT_EQ(BytesWritten(stream),
            Hex("F1 F2F3 F4F5F6 F7F8F9FA F0E0D0C0B0A09080 0000 0180 FF00 BB808000 FFFF0000"));
}

TEST(Stream, WritesBitsAndPadsThemToAByte) {
  CMP4BaseStream stream;
  ASSERT_EQ(stream.CreateWriteBuffer(7), MP4_STATUS_OK);
  // Only the low bits of a value count: 12 ones, 000 from 0xF8, nothing for a count of 0, then 1
  // make FFF1. The last three bits, 101, are not counted as a byte until ByteAlign pads them to
  // A0; a second call adds nothing.
  for (const Status status :
       {stream.WriteBits(12, 0xFFF), stream.WriteBits(3, 0xF8), stream.WriteBits(0, 1),
        stream.WriteBit(1), stream.WriteBits(32, 0x89ABCDEF), stream.WriteBits(3, 5)}) {
    EXPECT_EQ(status, MP4_STATUS_OK);
  }
  EXPECT_EQ(stream.GetBytesWritten(), 6u);
  stream.ByteAlign();
  stream.ByteAlign();
  EXPECT_EQ(BytesWritten(stream), Hex("FFF1 89ABCDEF A0"));
}

TEST(Stream, RefusesWritesThatHaveNoRoom) {
  CMP4BaseStream stream;
  EXPECT_EQ(stream.WriteU8(1), MP4_STATUS_UNSUPPORTED_OPERATION);
  EXPECT_EQ(stream.WriteBit(1), MP4_STATUS_UNSUPPORTED_OPERATION);

  ASSERT_EQ(stream.CreateWriteBuffer(3), MP4_STATUS_OK);
  // A refused write must leave no part behind: any FF byte stored here would show up in the final
  // comparison, and the three bytes of room must still be free.
  EXPECT_EQ(stream.WriteU32(0xFFFFFFFF), MP4_STATUS_IO_ERROR);
  EXPECT_EQ(stream.WriteBits(25, 0xFFFFFFFF), MP4_STATUS_IO_ERROR);
  EXPECT_EQ(stream.WriteU8(1), MP4_STATUS_OK);
  EXPECT_EQ(stream.WriteBytes(nullptr, UINT64_MAX), MP4_STATUS_IO_ERROR);
  EXPECT_EQ(stream.WriteBits(16, 0x0203), MP4_STATUS_OK);
  EXPECT_EQ(stream.WriteBit(1), MP4_STATUS_IO_ERROR);
  EXPECT_EQ(BytesWritten(stream), Hex("01 02 03"));
}

}  // namespace
}  // namespace test
