/*
 * Pins down how box headers are read and written, how a body must end within its declared size,
 * how large payloads are skipped, and how the settings behave. A box is read in two steps: a
 * CMP4BaseAtom takes the header, then a typed atom built from it reads the body from where the
 * stream stands. ReadHeader does the first step alone, ReadAs does both. The settings are static
 * state common to all boxes, so tests that change them restore them through ScopedSettings.
 */
#include "mp4box/base_atom.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "mp4box/body_reader.h"
#include "mp4box/opaque_atoms.h"
#include "tests/mp4box/box_io.h"

namespace test {
namespace {

constexpr uint64_t kFourGiB = uint64_t{1} << 32;
const Bytes kUserType = Text("0123456789abcdef");

Bytes Header(uint32_t size, std::string_view type) { return Cat(U32(size), Text(type)); }
// A 32-bit size of 1 says that the real size follows the type in 64 bits.
Bytes LargeHeader(uint64_t size, std::string_view type) { return Cat(Header(1, type), U64(size)); }

// fileSize lets the reader claim a file far larger than the bytes it holds, so sizes around 4 GiB
// need no memory.
ReadResult<CMP4BaseAtom> ReadHeader(const Bytes& bytes, uint64_t fileSize = 0) {
  MemoryReader reader(bytes, fileSize);
  CMP4BaseStream stream;
  EXPECT_EQ(stream.OpenReader(&reader), MP4_STATUS_OK);
  auto header = std::make_unique<CMP4BaseAtom>();
  const Status status = header->Read(&stream);
  return {std::move(header), status, stream.GetPosition()};
}

TEST(BoxHeader, TakesEveryFormOfSize) {
  // A declared 0 takes the box to the end of the file. After a plain header that size stays in the
  // short form at 2^32 - 1 and turns large at 2^32 + 1, while a 64-bit header stays large even for
  // 17 bytes. A size of 4, less than the header itself, is reported as it stands; it is the body's
  // reader that has to refuse it.
  const struct {
    const char* name;
    Bytes header;
    uint64_t fileSize;
    uint64_t size;
    bool large;
  } cases[] = {
      {"plain", Header(16, "free"), 8, 16, false},
      {"less than a header", Header(4, "free"), 8, 4, false},
      {"64 bits", LargeHeader(kFourGiB, "mdat"), 16, kFourGiB, true},
      {"extended type", Cat(Header(40, "uuid"), kUserType), 40, 40, false},
      {"extended type, 64 bits", Cat(LargeHeader(40, "uuid"), kUserType), 40, 40, true},
      {"to the end", Header(0, "mdat"), 108, 108, false},
      {"to the end, 64 bits", LargeHeader(0, "mdat"), 17, 17, true},
      {"to the end, just within 32 bits", Header(0, "mdat"), kFourGiB - 1, kFourGiB - 1, false},
      {"to the end, beyond 32 bits", Header(0, "mdat"), kFourGiB + 1, kFourGiB + 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto header = ReadHeader(c.header, c.fileSize);
    EXPECT_EQ(header.status, MP4_STATUS_OK);
    EXPECT_EQ(header->GetSize(), c.size);
    EXPECT_EQ(header->GetLargeSize(), c.large ? c.size : 0);
    EXPECT_EQ(header->GetBytesRead(), c.header.size());
    EXPECT_EQ(header.position, c.header.size());
  }
}

TEST(BoxHeader, KnowsItsTypeAndItsPlaceInTheFile) {
  const Bytes bytes = Cat(Zeros(3), Box("uuid", kUserType));
  CMP4BaseStream stream;
  ASSERT_EQ(stream.OpenMemoryCopy(bytes.data(), bytes.size()), MP4_STATUS_OK);
  ASSERT_EQ(stream.Read(nullptr, 3), MP4_STATUS_OK);
  // The base is added to the 3 bytes skipped, and lies past 32 bits so that a truncated offset
  // would show.
  stream.SetBaseOffset(kFourGiB);
  CMP4BaseAtom header;
  ASSERT_EQ(header.Read(&stream), MP4_STATUS_OK);

  const CMP4FullAtom box(header);
  EXPECT_EQ(box.GetType(), "uuid"_4cc);
  EXPECT_EQ(Bytes(box.GetExtendedType(), box.GetExtendedType() + 16), kUserType);
  EXPECT_EQ(box.GetFileOffset(), kFourGiB + 3);
}

// ISO/IEC 14496-12 4.2: the 64-bit size comes before the extended type, when writing too.
TEST(BoxHeader, PutsTheExtendedTypeAfterEitherSize) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large);
    const Bytes bytes = large ? LargeBox("uuid", kUserType) : Box("uuid", kUserType);
    const auto header = ReadHeader(bytes);
    ASSERT_EQ(header.status, MP4_STATUS_OK);
    EXPECT_EQ(Bytes(header->userType.begin(), header->userType.end()), kUserType);
    EXPECT_EQ(header->GetSize(), bytes.size());

    // No size is set on this box, so writing has to work it out: 8 + 16 = 24 bytes, or 16 + 16 =
    // 32 in the large form.
    CMP4BaseAtom box("uuid"_4cc);
    box.userType = header->userType;
    if (large) box.MakeLarge();
    EXPECT_EQ(Written(box), bytes);
  }
}

TEST(BoxHeader, ReportsTheEndOfTheDataWhereverItIsCut) {
  const Bytes whole = Cat(LargeHeader(40, "uuid"), kUserType);
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_EQ(ReadHeader(Slice(whole, 0, length)).status, MP4_STATUS_END_OF_DATA) << length;
  }
  EXPECT_EQ(ReadHeader(LargeHeader(0, "mdat")).status, MP4_STATUS_UNSUPPORTED_OPERATION);
}

TEST(BoxHeader, PrintsItsTypeSafely) {
  char text[5];
  CMP4BaseAtom::FourCCToText(0x6D'20'11'A9, text);
  EXPECT_STREQ(text, "m ..");
}

// The least box that has a body: version, flags and one number.
struct NumberAtom : CMP4FullAtom {
  using CMP4FullAtom::CMP4FullAtom;
  Status Read(CMP4BaseStream* stream) override {
    // The steps need no checks between them, because after a failed read nothing more is read and
    // Finish returns the status.
    BodyReader body(*this, *stream);
    body.VersionAndFlags();
    body.U64(number);
    return body.Finish();
  }
  uint64_t number = 0;
};

TEST(BoxBody, EndsAtItsDeclaredSizeOrSaysWhyNot) {
  const Bytes fields = Cat(U8(1), U24(0xABCDEF), U64(7));
  // Header, version with flags, and number take 8 + 4 + 8 = 20 bytes. A declared 19 is reported
  // only after the number has been read, hence position 20. Overrun outranks missing data when
  // both apply. A tail may be cut short without error: the endless one stops at 16 + 12 + 2 = 30.
  const struct {
    const char* name;
    Bytes bytes;
    Status status;
    uint64_t position;
  } cases[] = {
      {"exact", Cat(Header(20, "test"), fields, Zeros(8)), MP4_STATUS_OK, 20},
      {"with a tail", Cat(Header(24, "test"), fields, Zeros(8)), MP4_STATUS_OK, 24},
      {"endless tail", Cat(LargeHeader(UINT64_MAX, "test"), fields, Zeros(2)), MP4_STATUS_OK, 30},
      {"too small", Cat(Header(19, "test"), fields), MP4_STATUS_BOX_OVERRUN, 20},
      {"cut", Cat(Header(20, "test"), Slice(fields, 0, 9)), MP4_STATUS_END_OF_DATA, 17},
      {"too small and cut", Cat(Header(16, "test"), Slice(fields, 0, 8)), MP4_STATUS_BOX_OVERRUN,
       16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto box = ReadAs<NumberAtom>(c.bytes);
    EXPECT_EQ(box.status, c.status);
    EXPECT_EQ(box.position, c.position);
    EXPECT_EQ(box->GetVersion(), 1);
    EXPECT_EQ(box->GetFlags(), 0xABCDEFu);
    if (c.status != MP4_STATUS_OK) continue;
    EXPECT_EQ(box->number, 7u);
    EXPECT_EQ(box->GetBytesRead(), box->GetSize());
  }
}

TEST(BoxBody, StopsAtTheFirstReadThatFails) {
  // Header and body together take at least five reads. Whichever of them fails, the count must
  // stop there, which shows that nothing is read after a failure.
  for (size_t failing = 1; failing <= 5; ++failing) {
    MemoryReader reader(FullBox("test", 0, 0, U64(7)));
    reader.failingRead = failing;
    CMP4BaseStream stream;
    CMP4BaseAtom header;
    ASSERT_EQ(stream.OpenReader(&reader), MP4_STATUS_OK);
    Status status = header.Read(&stream);
    if (status == MP4_STATUS_OK) status = NumberAtom(header).Read(&stream);
    EXPECT_EQ(status, MP4_STATUS_IO_ERROR);
    EXPECT_EQ(reader.reads, failing);
  }
}

TEST(OpaqueBox, SkipsItsWholePayloadOrNothing) {
  // A payload that does not fit leaves the stream just behind the header: 101 declared bytes in a
  // file of 100 stop at 8. A declared 4 would leave 4 - 8 bytes; wrapped to 32 bits that is 2^32 -
  // 4, which an 8 GiB file could satisfy, so the refusal rules out such a wrap.
  const struct {
    Bytes header;
    uint64_t fileSize;
    Status status;
    uint64_t position;
  } cases[] = {
      {Header(8, "mdat"), 8, MP4_STATUS_OK, 8},
      {LargeHeader(6'000'000'000, "mdat"), 6'000'000'001, MP4_STATUS_OK, 6'000'000'000},
      {Header(0, "mdat"), 6'000'000'000, MP4_STATUS_OK, 6'000'000'000},
      {Header(101, "mdat"), 100, MP4_STATUS_END_OF_DATA, 8},
      {Header(4, "mdat"), 2 * kFourGiB, MP4_STATUS_END_OF_DATA, 8},
  };
  for (const auto& c : cases) {
    const auto mdat = ReadAs<CMP4MediaDataAtom>(c.header, c.fileSize);
    EXPECT_EQ(mdat.status, c.status);
    EXPECT_EQ(mdat.position, c.position);
    // The skipped payload does not count as read, only the header does.
    EXPECT_EQ(mdat->GetBytesRead(), c.header.size());
  }
}

TEST(OpaqueBox, WritesZerosOrChunksOrNothing) {
  CMP4FreeSpaceAtom space(CMP4BaseAtom("free"_4cc));
  space.SetDataSize(1, false);
  EXPECT_EQ(Written(space), Box("free", Zeros(1)));

  CMP4MediaDataAtom mdat(CMP4BaseAtom("mdat"_4cc));
  // The chunks add up to the 3 bytes declared below, and the empty one adds nothing.
  mdat.chunks = {Text("ab"), {}, Text("c")};
  mdat.SetDataSize(3, true);
  EXPECT_EQ(Written(mdat), LargeBox("mdat", Text("abc")));

  const WriteResult unknown = TryWrite(*ReadAs<CMP4UnknownAtom>(Box("what", Zeros(4))));
  EXPECT_EQ(unknown.status, MP4_STATUS_OK);
  EXPECT_EQ(unknown.bytes, Bytes());
}

TEST(OpaqueBox, NeedsTheLargeFormForALargeSize) {
  CMP4MediaDataAtom mdat(CMP4BaseAtom("mdat"_4cc));
  // With 8 header bytes this makes 2^32 - 1, the largest size a plain header can hold. One byte
  // more needs the large form, where 2^32 - 8 + 16 gives 2^32 + 8. TryWrite is used because
  // Written would demand the whole payload.
  mdat.SetDataSize(kFourGiB - 9, false);
  EXPECT_EQ(TryWrite(mdat).bytes, Header(UINT32_MAX, "mdat"));
  mdat.SetDataSize(kFourGiB - 8, false);
  EXPECT_EQ(TryWrite(mdat).status, MP4_STATUS_WRITE_SIZE_MISMATCH);
  mdat.SetDataSize(kFourGiB - 8, true);
  EXPECT_EQ(TryWrite(mdat).bytes, LargeHeader(kFourGiB + 8, "mdat"));
}

TEST(BoxSettings, StartWithTheFullFrameRateAndKeepEveryWord) {
  // Comparing the raw memory covers the reserved words too, so a setting lost in copying cannot go
  // unnoticed.
  const auto inForce = [](const MP4AtomSettings& expected) {
    const MP4AtomSettings actual = CMP4BaseAtom::GetSettings();
    return std::memcmp(&actual, &expected, sizeof actual) == 0;
  };
  EXPECT_TRUE(inForce({.avcFullFrameRate = 1}));

  const MP4AtomSettings other{.avcStartCodes = 2, .layoutOption34 = 9, .reserved35 = {3, 4, 5}};
  const ScopedSettings scope(other);
  EXPECT_TRUE(inForce(other));
}

// As when two hosts open files at once. A race as such shows only under the thread sanitizer.
TEST(BoxSettings, CanBeSetAndReadFromTwoThreads) {
  // Both threads store the same values, so reading anything but 1 means that one of them saw a
  // half-made change.
  const MP4AtomSettings settings{.avcFullFrameRate = 1, .avcStartCodes = 1};
  const ScopedSettings scope(settings);
  std::atomic<int> wrong = 0;
  const auto open = [&] {
    for (int i = 0; i < 10'000; ++i) {
      CMP4BaseAtom::SetSettings(&settings);
      if (CMP4BaseAtom::GetSettings().avcStartCodes != 1) ++wrong;
    }
  };
  std::thread other(open);
  open();
  other.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace test
