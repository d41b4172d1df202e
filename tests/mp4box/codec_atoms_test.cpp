/*
 * Reads boxes that describe a codec, built here byte by byte, and checks the status, the position
 * reached and the decoded fields. Several tests then write the atom back and compare the bytes,
 * which shows what survives a round trip and what is normalised. A neighbour is often placed
 * behind the box so that reading too far would show in the position or the fields. The last test
 * reads several boxes repeatedly, failing one read or one allocation at a time, and expects each
 * failure to reach the caller.
 */
#include "mp4box/codecs/audio_atoms.h"
#include "mp4box/codecs/avc_configuration_atom.h"
#include "mp4box/codecs/h263_atom.h"
#include "mp4box/codecs/jpeg2000_atoms.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/bits.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

using testing::FieldsAre;

// The same body is read under a 32-bit and a 64-bit size, and writing must give back the form that
// was read, so the atom has to remember it.
TEST(RawBody, IsKeptAndWrittenAsStored) {
  for (const Bytes& box : {Box("dac3", Hex("10 3D 60")), LargeBox("dac3", Hex("10 3D 60"))}) {
    const auto dac3 = ReadAs<CAC3SpecificBoxAtom>(Cat(box, Box("free")));
    EXPECT_EQ(dac3.status, MP4_STATUS_OK);
    EXPECT_EQ(dac3.position, box.size());
    const uint8_t* data = nullptr;
    const uint32_t size = dac3->GetBody(&data);
    EXPECT_EQ(Bytes(data, data + size), Hex("10 3D 60"));
    EXPECT_EQ(Written(*dac3), box);
  }
}

// A size of 7 is less than the 8 bytes of a header. UINT32_MAX asks for more than the data hold,
// and the body then stays empty instead of keeping the 9 bytes that are there.
TEST(RawBody, IsAbsentWhenTheSizeLies) {
  const Bytes box = Box("damr", Zeros(9));
  EXPECT_EQ(ReadAs<CAMRSpecificBoxAtom>(WithSize(box, 7)).status, MP4_STATUS_BOX_OVERRUN);
  const auto damr = ReadAs<CAMRSpecificBoxAtom>(WithSize(box, UINT32_MAX));
  EXPECT_EQ(damr.status, MP4_STATUS_END_OF_DATA);
  EXPECT_TRUE(damr->body.empty());
}

// The fields ignore byte borders: 2 + 5 + 3 + 3 bits put lfeon at the fourteenth bit. Two bytes
// are thus enough for HasChannels, while one byte yields fscod, leaves acmod and lfeon at 0 and is
// still no error.
TEST(Ac3Box, DecodesItsFieldsAndHasChannelsOnlyAsFarAsLfeon) {
  // fscod, bsid, bsmod, acmod, lfeon, bit_rate_code and 5 reserved bits
  const Bytes fields = Bits().U(2, 1).U(5, 8).U(3, 5).U(3, 6).U(1, 1).U(5, 18).U(5, 0).ToBytes();
  // Bytes behind the known fields do not disturb the decoding, but they stay in the body.
  for (const Bytes& body : {fields, Cat(fields, Fill(2, 0xFF))}) {
    const auto dac3 = ReadAs<CAC3SpecificBoxAtom>(Box("dac3", body));
    ASSERT_EQ(dac3.status, MP4_STATUS_OK);
    EXPECT_THAT(
        std::tie(dac3->fscod, dac3->bsid, dac3->bsmod, dac3->acmod, dac3->lfeon, dac3->bitRateCode),
        FieldsAre(1, 8, 5, 6, 1, 18));
    EXPECT_TRUE(dac3->HasChannels());
    EXPECT_EQ(dac3->body, body);
  }

  const auto twoBytes = ReadAs<CAC3SpecificBoxAtom>(Box("dac3", Slice(fields, 0, 2)));
  EXPECT_TRUE(twoBytes->HasChannels());
  EXPECT_THAT(std::tie(twoBytes->acmod, twoBytes->lfeon), FieldsAre(6, 1));
  const auto oneByte = ReadAs<CAC3SpecificBoxAtom>(Box("dac3", Slice(fields, 0, 1)));
  EXPECT_EQ(oneByte.status, MP4_STATUS_OK);
  EXPECT_FALSE(oneByte->HasChannels());
  EXPECT_THAT(std::tie(oneByte->fscod, oneByte->acmod, oneByte->lfeon), FieldsAre(1, 0, 0));
}

// The body has 12 + 1 + 4 + 2 = 19 bytes: three words, the sample depth, 32 bits of packed fields
// and the channel layout.
Bytes DtsFields() {
  return Cat(Words({48000, 1536000, 768000}), U8(24),
             Bits().U(2, 2).U(5, 17).U(1, 1).U(6, 41).U(14, 0x2013).U(1, 0).U(3, 5).ToBytes(),
             U16(0x800F));
}

TEST(DtsBox, DecodesItsFieldsAndWritesThemInTwentyBytes) {
  // Bodies of 19, 20 and 28 bytes are accepted, and each is written as the 19 bytes of fields and
  // a single zero.
  for (const size_t tail : {0u, 1u, 9u}) {
    const auto ddts = ReadAs<CDTSSpecificBoxAtom>(Box("ddts", DtsFields(), Zeros(tail)));
    ASSERT_EQ(ddts.status, MP4_STATUS_OK);
    EXPECT_EQ(ddts.position, ddts->GetSize());
    EXPECT_THAT(std::tie(ddts->samplingFrequency, ddts->maxBitrate, ddts->avgBitrate,
                         ddts->pcmSampleDepth, ddts->channelLayout),
                FieldsAre(48000, 1536000, 768000, 24, 0x800F));
    EXPECT_THAT(
        std::tie(ddts->frameDurationCode, ddts->streamConstruction, ddts->coreLfePresent,
                 ddts->coreLayout, ddts->coreSize, ddts->stereoDownmix, ddts->representationType),
        FieldsAre(2, 17, 1, 41, 0x2013, 0, 5));

    ddts->stereoDownmix = 2;  // too wide: it must not reach its neighbour
    // In 14 bits, 0x2013 | 0x8000 leaves 0x2013, just as 2 leaves 0 in the single bit of
    // stereoDownmix, so the bytes written equal those read.
    ddts->coreSize |= 0x8000;
    EXPECT_EQ(Written(*ddts), Box("ddts", DtsFields(), U8(0)));
  }
}

// The body ends after the three words. The FF bytes lie outside the box, so the missing fields
// must be 0 although the data go on.
TEST(DtsBox, KeepsWhatAShortBodyHolds) {
  const auto ddts =
      ReadAs<CDTSSpecificBoxAtom>(Cat(Box("ddts", Slice(DtsFields(), 0, 12)), Fill(8, 0xFF)));
  EXPECT_EQ(ddts.status, MP4_STATUS_END_OF_DATA);
  EXPECT_THAT(std::tie(ddts->avgBitrate, ddts->pcmSampleDepth, ddts->coreSize, ddts->channelLayout),
              FieldsAre(768000, 0, 0, 0));
}

TEST(WaveBox, FindsItsChildrenWhateverEachLeavesUnread) {
  // The tail makes children longer than their fields. Each next child has to be found from the
  // size of the one before; going on from where its fields ended would take the FF bytes for a
  // header.
  for (const Bytes& tail : {Bytes(), Fill(3, 0xFF)}) {
    // A box whose type is four zero bytes. One also stands before the esds, so the rate found
    // below proves that reading continues behind a terminator.
    const Bytes terminator = Box(std::string(4, '\0'), tail);
    const Bytes box = Box("wave", Box("frma", Text("mp4a"), tail), Box("mp4a", U32(0)),
                          Box("enda", U16(1), tail), terminator, Esds(), terminator);
    const auto wave = ReadAs<CWaveAtom>(Cat(box, Box("chan", Zeros(12))));
    ASSERT_EQ(wave.status, MP4_STATUS_OK);
    EXPECT_EQ(wave.position, box.size());
    EXPECT_EQ(wave->format.dataFormat, "mp4a"_4cc);
    EXPECT_EQ(wave->endian.littleEndian, 1);
    EXPECT_EQ(wave->esds.rate, 48000u);
    EXPECT_EQ(wave->terminator.GetSize(), terminator.size());
  }
}

TEST(WaveBox, EndsQuietlyWithTheDataButNotOnABadChild) {
  const Bytes enda = Box("enda", U16(1));
  // Running out of bytes between children is a normal end, even if the wave claims 1000 bytes or a
  // 64-bit child states a size of 0. Errors remain for a wave below 8 bytes, an enda that claims
  // 11 bytes where 10 are left, and an esds that fails inside.
  const std::pair<Bytes, Status> cases[] = {
      {Cat(Box("wave"), enda), MP4_STATUS_OK},
      {Box("wave", enda, Zeros(4)), MP4_STATUS_OK},
      {Box("wave", U32(1), Text("free"), U64(0)), MP4_STATUS_OK},
      {WithSize(Box("wave", enda), 1000), MP4_STATUS_OK},
      {WithSize(Box("wave", enda), 7), MP4_STATUS_BOX_OVERRUN},
      {Box("wave", WithSize(enda, 11)), MP4_STATUS_BOX_OVERRUN},
      {Box("wave", FullBox("esds", 0, 0, Hex("03 05"), Zeros(30))), MP4_STATUS_BOX_OVERRUN},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAs<CWaveAtom>(c.first).status, c.second) << &c - cases;
}

TEST(WaveBox, CannotBeWrittenThoughItsChildrenCan) {
  const Bytes frma = Box("frma", Text("in24"));
  const Bytes enda = Box("enda", U16(1));
  const auto wave = ReadAs<CWaveAtom>(Box("wave", frma, enda));
  EXPECT_EQ(TryWrite(*wave).status, MP4_STATUS_UNSUPPORTED);
  EXPECT_EQ(wave->ComputeSize(), MP4_STATUS_OK);
  // The wave counts as a bare header, without its children.
  EXPECT_EQ(wave->GetSize(), 8u);
  // No esds was read, so this is the size of an empty one: 12 bytes of full box header, then
  // descriptors of 5 + 3, 5 + 13, 5 and 3 bytes.
  EXPECT_EQ(wave->esds.GetSize(), 12u + 34);
  EXPECT_EQ(Written(wave->format), frma);
  EXPECT_EQ(Written(wave->endian), enda);
}

Bytes Ihdr(int height = 480) { return Box("ihdr", U32(height), U32(640), Hex("0004 8B 06 01 02")); }
Bytes Colr() { return Box("colr", Hex("01 02 03"), U32(16)); }

// Leading ihdr boxes are read in turn and the last one wins, here 480 over 2. A child of another
// type ends the search, so neither the colr nor the ihdr of height 1 behind it is taken, yet the
// position still reaches the end of the jp2h.
TEST(Jp2Header, TakesTheImageHeadersBeforeAnyOtherChild) {
  for (const Bytes& rest : {Bytes(), Zeros(4), Cat(Colr(), Ihdr(1)), LargeBox("free", Zeros(2))}) {
    const Bytes box = Box("jp2h", Ihdr(2), Ihdr(), rest);
    const auto jp2h = ReadAs<CMJ2SpecificBoxAtom>(Cat(box, Box("fiel", Zeros(9))));
    ASSERT_EQ(jp2h.status, MP4_STATUS_OK);
    EXPECT_EQ(jp2h.position, box.size());
    EXPECT_EQ(jp2h->colr, nullptr);
    const CMJ2ImageHeaderAtom& ihdr = *jp2h->ihdr;
    EXPECT_THAT(std::tie(ihdr.height, ihdr.width, ihdr.numComponents, ihdr.bitsPerComponent,
                         ihdr.compressionType, ihdr.colourspaceUnknown, ihdr.intellectualProperty),
                FieldsAre(480, 640, 4, 0x8B, 6, 1, 2));
    EXPECT_EQ(Written(*jp2h), Box("jp2h", Ihdr()));
  }
  EXPECT_EQ(ReadAs<CMJ2SpecificBoxAtom>(Box("jp2h", Colr(), Ihdr()))->ihdr, nullptr);
}

TEST(Jp2Header, ReportsChildrenThatDoNotFit) {
  const auto read = [](const Bytes& box) { return ReadAs<CMJ2SpecificBoxAtom>(box).status; };
  // The whole box has 8 + 22 = 30 bytes, so 29 leaves the ihdr one byte short, and 21 is one too
  // few for the ihdr itself.
  EXPECT_EQ(read(WithSize(Box("jp2h", Ihdr()), 29)), MP4_STATUS_BOX_OVERRUN);
  EXPECT_EQ(read(Box("jp2h", WithSize(Ihdr(), 21))), MP4_STATUS_BOX_OVERRUN);
  // A wave box ends quietly in this case, but a jp2h reports it.
  EXPECT_EQ(read(WithSize(Box("jp2h", Ihdr()), UINT32_MAX)), MP4_STATUS_END_OF_DATA);
}

TEST(Jp2Header, WritesBuiltChildrenInTheirOwnOrder) {
  CMJ2SpecificBoxAtom jp2h{CMP4BaseAtom("jp2h"_4cc)};
  ASSERT_EQ(jp2h.Init(), MP4_STATUS_OK);
  EXPECT_EQ(Written(jp2h), Box("jp2h"));

  EXPECT_EQ(jp2h.CreateChild("abcd"_4cc), MP4_STATUS_UNSUPPORTED);
  ASSERT_EQ(jp2h.CreateChild("colr"_4cc), MP4_STATUS_OK);
  ASSERT_EQ(jp2h.CreateChild("ihdr"_4cc), MP4_STATUS_OK);
  // These children are held in members of their own, so the general lookup does not find them, and
  // the order of creation does not affect the order written.
  EXPECT_EQ(jp2h.FindChild("ihdr"_4cc), nullptr);
  EXPECT_EQ(Written(jp2h), Box("jp2h", Box("ihdr", Zeros(8), Hex("0003 07 07 00 00")),
                               Box("colr", Hex("01 00 00"), U32(18))));
}

TEST(Jp2Header, ColourBoxKeepsAnEnumerationOrTheStartOfAProfile) {
  using Colour = CMJ2ColourSpecificationAtom;
  const auto enumerated = ReadAs<Colour>(Colr());
  EXPECT_THAT(std::tie(enumerated->precedence, enumerated->approximation,
                       enumerated->enumeratedColourSpace),
              FieldsAre(2, 3, 16));
  EXPECT_EQ(Written(*enumerated), Colr());

  // Of a profile, only the first byte, 5A, is kept. The 99 zeros behind it are gone when the box
  // is written.
  const auto profile = ReadAs<Colour>(Box("colr", Hex("02 00 00 5A"), Zeros(99)));
  EXPECT_EQ(profile.position, profile->GetSize());
  EXPECT_EQ(Written(*profile), Box("colr", Hex("02 00 00 5A")));
}

// Fails each read of the box's body in turn, then each allocation.
template <typename Atom>
void ExpectFailuresToSurface(const Bytes& bytes) {
  const auto read = [&](size_t failingRead, size_t failingAllocation) -> std::optional<Status> {
    MemoryReader reader(bytes);
    CMP4BaseStream stream;
    CMP4BaseAtom header;
    EXPECT_EQ(stream.OpenReader(&reader), MP4_STATUS_OK);
    EXPECT_EQ(header.Read(&stream), MP4_STATUS_OK);
    // The header is read and the atom built before a fault is armed, so that the counts begin with
    // the body.
    Atom box(header);
    reader.reads = 0;
    reader.failingRead = failingRead;
    const FailingNew heap(failingAllocation);
    const Status status = box.Read(&stream);
    // Tells a fault that really struck from one whose number was never reached. In the second case
    // the empty result ends the caller's loop.
    const bool struck = heap.HasFailed() || (failingRead != 0 && reader.reads >= failingRead);
    return struck ? std::optional(status) : std::nullopt;
  };
  // The condition asks whether the optional holds a value, not which status it is, so a fault that
  // Read answered with OK still enters the loop and fails the check. A count of 0 turns the other
  // kind of fault off.
  for (size_t n = 1; const auto status = read(n, 0); ++n) EXPECT_EQ(status, MP4_STATUS_IO_ERROR);
  for (size_t n = 1; const auto status = read(0, n); ++n) EXPECT_EQ(status, MP4_STATUS_NO_MEMORY);
}

TEST(CodecBoxes, ReportEveryFailedReadAndAllocation) {
  ExpectFailuresToSurface<CH264SpecificBoxAtom>(AvcC());
  ExpectFailuresToSurface<CH263SpecificBoxAtom>(Box("d263", Zeros(7)));
  ExpectFailuresToSurface<CDTSSpecificBoxAtom>(Box("ddts", DtsFields()));
  ExpectFailuresToSurface<CWaveAtom>(Box("wave", Box("enda", U16(1)), Esds()));
  ExpectFailuresToSurface<CMJ2SpecificBoxAtom>(Box("jp2h", Ihdr(), Colr()));
}

}  // namespace
}  // namespace test
