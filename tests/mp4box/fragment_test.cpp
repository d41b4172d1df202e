/*
 * Builds the boxes of a movie fragment byte by byte, reads them as atoms and checks the fields,
 * the status and the position where the read ends; many are written again and compared with their
 * source. The early tests take one box at a time, and the later ones nest boxes in 'traf' and
 * 'moof', where a damaged child must not hide the boxes after it. A healthy run with one sample of
 * size 7 often follows the damage, so finding it shows that the read went on at the right byte.
 * Where a count or size lies, a FailingNew in scope adds up the bytes asked of the heap.
 */
#include "mp4box/fragments/movie_fragment_atom.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

using testing::ElementsAre;

// Goes through GetSample, so it sees what a caller sees, with the first sample flags applied and
// absent fields as 0. It trusts sampleCount, so do not use it on a run that counts billions of
// samples without records.
std::vector<MP4TrunSample> SamplesOf(const CTrackFragmentRunAtom& run) {
  std::vector<MP4TrunSample> samples;
  for (uint32_t i = 0; i < run.sampleCount; ++i) samples.push_back(run.GetSample(i));
  return samples;
}

// Reads a box and expects it to write the same bytes.
template <typename Atom>
ReadResult<Atom> ReadAndRewrite(const Bytes& bytes) {
  auto result = ReadAs<Atom>(bytes);
  EXPECT_EQ(result.status, MP4_STATUS_OK);
  // A box read alone must be used up to its last byte. Comparing the written bytes would not show
  // a reader that stopped early but rebuilt the rest from defaults.
  EXPECT_EQ(result.position, bytes.size());
  EXPECT_EQ(Written(*result), bytes);
  return result;
}

TEST(TrackFragmentHeader, HasTheFieldsThatItsFlagsAnnounce) {
  // Five optional fields make 2^5 = 32 combinations. The bits of `present` belong to this loop and
  // are not the flag values in the box: 5 = 1 + 4, for instance, sets the base data offset and the
  // duration, and the other three getters must then give 0.
  for (uint32_t present = 0; present < 32; ++present) {
    SCOPED_TRACE(present);
    TfhdFields fields{.trackId = 7, .defaultBaseIsMoof = true};
    // Needs more than 32 bits, so a reader that took half of this 64-bit field would be caught.
    if (present & 1) fields.baseDataOffset = 0x1'0000'0002;
    if (present & 2) fields.descriptionIndex = 3;
    if (present & 4) fields.duration = 4;
    if (present & 8) fields.size = 5;
    if (present & 16) fields.sampleFlags = 6;

    const auto tfhd = ReadAndRewrite<CTrackFragmentHeaderAtom>(Tfhd(fields));
    EXPECT_EQ(tfhd->trackId, 7u);
    EXPECT_EQ(tfhd->GetBaseDataOffset(), fields.baseDataOffset.value_or(0));
    EXPECT_EQ(tfhd->GetSampleDescriptionIndex(), fields.descriptionIndex.value_or(0));
    EXPECT_EQ(tfhd->GetDefaultSampleDuration(), fields.duration.value_or(0));
    EXPECT_EQ(tfhd->GetDefaultSampleSize(), fields.size.value_or(0));
    EXPECT_EQ(tfhd->GetDefaultSampleFlags(), fields.sampleFlags.value_or(0));
  }
}

TEST(TrackFragmentDecodeTime, HasThirtyTwoBitsInVersion0AndSixtyFourInVersion1) {
  // The first time is the largest that 32 bits hold, which a signed read would turn into a huge
  // 64-bit value; the second loses its upper half if version 1 is read as 32 bits.
  for (const auto& [version, time] : {std::pair(uint8_t{0}, uint64_t{0xFFFF'FFFF}),
                                      std::pair(uint8_t{1}, uint64_t{0x1'0000'0002})}) {
    const Bytes box = Tfdt(time, version);
    const auto tfdt = ReadAs<CTrackFragmentDecodeTimeAtom>(box);
    EXPECT_EQ(tfdt.status, MP4_STATUS_OK);
    EXPECT_EQ(tfdt.position, box.size());
    EXPECT_EQ(tfdt->baseMediaDecodeTime, time);
  }
  // Version 1 needs 8 bytes and the box has 4. The 'free' box behind it supplies enough data for
  // the read itself to succeed, so the status must come from the box's size and not from the end
  // of the data.
  const Bytes tooShort = Cat(FullBox("tfdt", 1, 0, U32(7)), Box("free"));
  EXPECT_EQ(ReadAs<CTrackFragmentDecodeTimeAtom>(tooShort).status, MP4_STATUS_BOX_OVERRUN);
}

TEST(TrackRun, HasThePerSampleFieldsThatItsFlagsAnnounce) {
  // Four optional fields make 2^4 = 16 combinations of record layout, from no record bytes at all
  // to 16 bytes a sample.
  for (uint32_t present = 0; present < 16; ++present) {
    SCOPED_TRACE(present);
    // Negative, because the data offset is a signed field; the last composition offset below is
    // negative for the same reason.
    TrunFields fields{.sampleCount = 2, .dataOffset = -8};
    if (present & 1) fields.durations = {1, 2};
    if (present & 2) fields.sizes = {3, 4};
    if (present & 4) fields.sampleFlags = {5, 6};
    if (present & 8) fields.compositionOffsets = {7, -8};

    const auto trun = ReadAndRewrite<CTrackFragmentRunAtom>(Trun(fields));
    EXPECT_EQ(trun->dataOffset, -8);
    // The members of MP4TrunSample stand in the order duration, size, flags, composition offset.
    // With present = 6, the two samples are {0, 3, 5, 0} and {0, 4, 6, 0}.
    EXPECT_THAT(SamplesOf(*trun),
                ElementsAre(MP4TrunSample{present & 1 ? 1u : 0, present & 2 ? 3u : 0,
                                          present & 4 ? 5u : 0, present & 8 ? 7 : 0},
                            MP4TrunSample{present & 1 ? 2u : 0, present & 2 ? 4u : 0,
                                          present & 4 ? 6u : 0, present & 8 ? -8 : 0}));
  }
}

TEST(TrackRun, GivesItsFirstSampleTheFirstSampleFlagsUnlessTheyAreZero) {
  // The first row has no flags per sample, so the second sample falls back to 0. In the second row
  // 9 takes the place of 5 for the first sample alone. In the third, a first value of 0 counts as
  // none and the sample keeps its own 5.
  const struct {
    TrunFields run;
    uint32_t first, second;
  } kCases[] = {
      {{.sampleCount = 2, .firstSampleFlags = 9}, 9, 0},
      {{.firstSampleFlags = 9, .sampleFlags = {5, 6}}, 9, 6},
      {{.firstSampleFlags = 0, .sampleFlags = {5, 6}}, 5, 6},
  };
  for (const auto& c : kCases) {
    const auto trun = ReadAndRewrite<CTrackFragmentRunAtom>(Trun(c.run));
    EXPECT_EQ(trun->GetSample(0).flags, c.first);
    EXPECT_EQ(trun->GetSample(1).flags, c.second);
  }
}

TEST(TrackRun, WithoutSamplesStillHasItsDataOffset) {
  // Flags 0x201 announce a data offset and a size per sample. With a count of 0 no record follows,
  // and the word 77 must be taken as the offset and not as a size.
  EXPECT_EQ(
      ReadAndRewrite<CTrackFragmentRunAtom>(FullBox("trun", 0, 0x201, Words({0, 77})))->dataOffset,
      77);
}

// One that counts more stops at its end, past the bytes that it leaves unread, where its parent
// reads on.
TEST(TrackRun, WithoutRecordsMayCountAsManySamplesAsTheFileHasBytes) {
  // Passed to ReadAs as the size of the file, which bounds the count of a run without records:
  // such a run has no bytes of its own to check the count against.
  constexpr uint32_t kFileSize = 1 << 30;
  const FailingNew heap;
  EXPECT_EQ(ReadAs<CTrackFragmentRunAtom>(Trun({.sampleCount = kFileSize}), kFileSize).status,
            MP4_STATUS_OK);
  // One sample above the limit. The box takes 12 + 4 + 6 = 22 bytes, so the failing read must
  // still end at 22, where 'free' begins, and not at 16, behind the count.
  const Bytes tooMany = FullBox("trun", 0, 0, U32(kFileSize + 1), Zeros(6));
  const auto run = ReadAs<CTrackFragmentRunAtom>(Cat(tooMany, Box("free")), kFileSize);
  EXPECT_EQ(run.status, MP4_STATUS_INVALID_DATA);
  EXPECT_EQ(run.position, tooMany.size());
  // Far below what 2^30 stored samples would need, so a count without records must not lead to
  // storage for each sample.
  EXPECT_LT(heap.bytesAsked, 10'000u);
}

TEST(TrackRun, CutShortKeepsItsWholeRecords) {
  const Bytes whole = Trun({.durations = {1, 2, 3}, .sizes = {4, 5, 6}});
  // A record here is a duration and a size, 8 bytes. Dropping the last byte spoils the size 6 of
  // the third record, so that whole record goes. SamplesOf walks sampleCount, so this also shows
  // that the count was lowered from 3 to 2.
  const auto trun = ReadAs<CTrackFragmentRunAtom>(Slice(whole, 0, whole.size() - 1));
  EXPECT_EQ(trun.status, MP4_STATUS_END_OF_DATA);
  EXPECT_THAT(SamplesOf(*trun), ElementsAre(MP4TrunSample{1, 4}, MP4TrunSample{2, 5}));
}

TEST(TrackRun, WithFewerRecordsThanItsCountCannotBeWritten) {
  CTrackFragmentRunAtom trun;
  // The size flag makes the run need a record for each sample. Without such a flag a count may
  // stand alone, so the mismatch between 2 samples and 1 record would not arise.
  trun.flags = CTrackFragmentRunAtom::kSampleSizePresent;
  trun.sampleCount = 2;
  trun.samples = {{.size = 10}};
  EXPECT_EQ(TryWrite(trun).status, MP4_STATUS_WRITE_SIZE_MISMATCH);
}

TEST(ProtectionHeader, KeepsItsSystemAndData) {
  // A system ID of 16 bytes, then a length of 3 and as many bytes of data.
  const auto pssh = ReadAndRewrite<CProtectionSysSpecHeaderAtom>(
      FullBox("pssh", 0, 0, Fill(16, 0xAB), U32(3), Hex("01 02 03")));
  EXPECT_THAT(pssh->systemId, testing::Each(0xAB));
  EXPECT_EQ(pssh->data, Hex("01 02 03"));
}

TEST(SampleEncryption, KeepsVectorsAndSubsamples) {
  // The box does not state the size of its vectors. Without subsamples it follows from the room:
  // 16 bytes for 2 samples give 8 each.
  const auto plain =
      ReadAndRewrite<CSampleEncryptionAtom>(FullBox("senc", 0, 0, U32(2), Fill(8, 1), Fill(8, 2)));
  ASSERT_EQ(plain->samples.size(), 2u);
  // A vector is held in 16 bytes; a shorter one fills the front and the rest is zero.
  EXPECT_THAT(plain->samples[1].iv, testing::ElementsAreArray(Cat(Fill(8, 2), Zeros(8))));

  // Flag 2 puts a subsample count and its pairs behind each vector. The 32 bytes after the sample
  // count would give 16 for each of 2 samples, so the plain division used above would find the
  // wrong vector size here; the right one is 8.
  const auto divided = ReadAndRewrite<CSampleEncryptionAtom>(
      FullBox("senc", 0, 2, U32(2), Fill(8, 1), U16(0), Fill(8, 2), U16(2), U16(3), U32(4), U16(5),
              U32(6)));
  ASSERT_EQ(divided->samples.size(), 2u);
  EXPECT_THAT(divided->samples[1].subsamples,
              ElementsAre(testing::FieldsAre(3, 4u), testing::FieldsAre(5, 6u)));
}

TEST(SubSamples, AreFiledUnderTheSumOfTheDeltas) {
  for (const uint8_t version : {uint8_t{0}, uint8_t{1}}) {
    // One subsample. Its size takes 2 bytes in version 0 and 4 in version 1, while the fields
    // behind it keep their widths.
    const auto part = [version](uint32_t size) {
      return Cat(Number(size, version == 1 ? 4 : 2), U8(1), U8(2), U32(3));
    };
    // The deltas 5, 0 and 2 add up to samples 5, 5 and 7. The second entry therefore lands on the
    // sample of the first, and its part is appended there.
    const auto subs = ReadAs<CSubSampleInformationAtom>(
        FullBox("subs", version, 0, U32(3), U32(5), U16(1), part(10), U32(0), U16(1), part(20),
                U32(2), U16(1), part(30)));
    EXPECT_EQ(subs.status, MP4_STATUS_OK);
    const decltype(subs->entries) expected = {{5, {{10, 1, 2, 3}, {20, 1, 2, 3}}},
                                              {7, {{30, 1, 2, 3}}}};
    EXPECT_EQ(subs->entries, expected);

    // A sample of one part is written as undivided.
    EXPECT_EQ(Written(*subs), FullBox("subs", version, 0, U32(2), U32(5), U16(2), part(10),
                                      part(20), U32(2), U16(0)));
  }
}

TEST(SubSamples, TooLargeForTheirVersionCannotBeWritten) {
  CSubSampleInformationAtom subs;
  // 0x10000 is one more than a 16-bit size can hold. The empty second part is needed, since a lone
  // part would be written as undivided, with its size left out.
  subs.entries[1] = {{.subsampleSize = 0x10000}, {}};
  EXPECT_EQ(TryWrite(subs).status, MP4_STATUS_INVALID_ARGUMENT);
}

TEST(ProgressiveDownload, TakesWholePairsAndLeavesTheRestToItsParent) {
  // Two pairs of 8 bytes follow the 12 bytes of header, so the read ends at 28 and the 5 bytes
  // that make no pair stay unread. They are not kept, so they are missing when the box is written.
  const auto pdin = ReadAs<CProgressiveDownloadInfAtom>(
      FullBox("pdin", 0, 0, Words({1000, 20, 2000, 10}), Zeros(5)));
  EXPECT_EQ(pdin.status, MP4_STATUS_OK);
  EXPECT_EQ(pdin.position, 28u);
  EXPECT_THAT(pdin->entries,
              ElementsAre(testing::FieldsAre(1000u, 20u), testing::FieldsAre(2000u, 10u)));
  EXPECT_EQ(Written(*pdin), FullBox("pdin", 0, 0, Words({1000, 20, 2000, 10})));

  // The same kind of box read as a parent does it: the header first, then an atom made from that
  // header, then its body through ReadBody. The one whole pair ends at 20, but the stream must
  // stand at 12 + 13 = 25, where the next box begins.
  MemoryReader reader(Cat(FullBox("pdin", 0, 0, Zeros(13)), Box("free")));
  CMP4BaseStream stream;
  CMP4BaseAtom header;
  ASSERT_EQ(stream.OpenReader(&reader), MP4_STATUS_OK);
  ASSERT_EQ(header.Read(&stream), MP4_STATUS_OK);
  CProgressiveDownloadInfAtom asChild(header);
  EXPECT_EQ(ReadBody(asChild, stream), MP4_STATUS_OK);
  EXPECT_EQ(stream.GetPosition(), 25u);
}

// The box has no count: its three bytes after version and flags are three entries.
TEST(TrickPlay, KeepsOneByteASample) {
  EXPECT_EQ(ReadAndRewrite<CTrickPlayBox>(FullBox("trik", 0, 0, Hex("41 02 83")))->entries,
            Hex("41 02 83"));
}

TEST(MovieFragment, CountsItsTrackFragmentsAndTheirSamples) {
  // A count without records, accepted because the file is said to have UINT32_MAX bytes too.
  const Bytes manySamples = Trun({.sampleCount = UINT32_MAX});
  // The first 'traf' is empty but still counts as a track fragment, while the 'free' box between
  // the two does not. The 'sdtp' holds one byte against billions of samples and is kept all the
  // same.
  const auto moof = ReadAs<CMovieFragmentAtom>(
      Box("moof", FullBox("mfhd", 0, 0, U32(9)), Box("traf"), Box("free"),
          Box("traf", Tfhd({.trackId = 2}), Tfdt(77, 0), manySamples,
              FullBox("sdtp", 0, 0, U8(0x20)), FullBox("subs", 0, 0, U32(0)), manySamples)),
      UINT32_MAX);
  ASSERT_EQ(moof.status, MP4_STATUS_OK);
  EXPECT_EQ(moof->mfhd->sequenceNumber, 9u);
  ASSERT_EQ(moof->GetTrackFragmentCount(), 2u);
  EXPECT_EQ(moof->GetTrackFragment(0)->tfhd, nullptr);
  // An index equal to the count gives null, so a caller can tell the end without asking for the
  // count.
  EXPECT_EQ(moof->GetTrackFragment(2), nullptr);

  const CTrackFragmentAtom& traf = *moof->GetTrackFragment(1);
  EXPECT_THAT(ChildTypes(traf), ElementsAre("tfhd", "tfdt", "trun", "sdtp", "subs", "trun"));
  EXPECT_EQ(traf.tfhd->trackId, 2u);
  EXPECT_EQ(traf.tfdt->baseMediaDecodeTime, 77u);
  // The total must be kept in 64 bits: two runs of 4,294,967,295 samples make 8,589,934,590, which
  // 32 bits would wrap to 4,294,967,294.
  EXPECT_EQ(traf.GetSampleCount(), 2 * uint64_t{UINT32_MAX});
}

TEST(MovieFragment, FindsTheBoxAfterOneThatLeavesBytesUnread) {
  // Some of these have more bytes than their fields use, others lack bytes or invite a wrong
  // vector size. In the third, 32 bytes for 2 samples give vectors of 16. In the fourth, a vector
  // size of 8 would make 0xFFFF the subsample count.
  const Bytes kChildren[] = {
      FullBox("tfhd", 0, 0, U32(1), Zeros(3)),
      FullBox("trun", 0, 0x200, Words({0}), Zeros(6)),
      FullBox("senc", 0, 0, U32(2), Fill(32, 0xFF)),          // vectors of 16 bytes
      FullBox("senc", 0, 2, U32(1), Fill(16, 0xFF), U16(0)),  // and so a wild subsample count
      FullBox("senc", 0, 0, U32(3), Fill(12, 0xFF)),          // more samples than it has room for
      Box("senc"),
  };
  for (const Bytes& child : kChildren) {
    SCOPED_TRACE(testing::PrintToString(child));
    const auto moof = ReadAs<CMovieFragmentAtom>(Box(
        "moof", FullBox("mfhd", 0, 0, U32(1), Zeros(5)), Box("traf", child, Trun({.sizes = {7}}))));
    ASSERT_EQ(moof.status, MP4_STATUS_OK);
    ASSERT_EQ(moof->GetTrackFragmentCount(), 1u);
    // The run after the child holds this one sample. The damaged run in the list counts 0 and adds
    // nothing.
    EXPECT_EQ(moof->GetTrackFragment(0)->GetSampleCount(), 1u);
  }
}

// Nothing needs them: each is dropped, or a 'trik' kept, and the read goes on where its box ends.
// The header of the fragment that a damaged one replaces goes with it.
TEST(MovieFragment, ReadsOnPastABoxThatNothingNeedsWhoseFieldsRunPastIt) {
  const struct {
    Bytes box;
    std::vector<std::string> kept;  // of the first track fragment; none for the fragment's header
  } cases[] = {
      {FullBox("mfhd", 0, 0, U16(1)), {}},
      {Box("mfhd"), {}},
      {Box("traf", Tfhd(), FullBox("subs", 0, 0, U32(1), U32(1), U16(1))), {"tfhd"}},
      {Box("traf", Tfhd(), Box("subs")), {"tfhd"}},
      {Box("traf", Tfhd(), Box("sdtp")), {"tfhd"}},
      {Box("traf", Tfhd(), Box("trik")), {"tfhd", "trik"}},
  };
  for (const auto& [box, kept] : cases) {
    SCOPED_TRACE(testing::PrintToString(box));
    // The damaged box stands between a good header and a good track fragment, so a read that ends
    // in the wrong place misses the last one.
    const auto moof = ReadAs<CMovieFragmentAtom>(
        Box("moof", FullBox("mfhd", 0, 0, U32(1)), box, Box("traf", Tfhd(), Trun({.sizes = {7}}))));
    ASSERT_EQ(moof.status, MP4_STATUS_OK);
    const uint32_t count = moof->GetTrackFragmentCount();
    // A damaged 'traf' is still a track fragment, which makes two; a damaged 'mfhd' leaves the
    // healthy one alone.
    ASSERT_EQ(count, kept.empty() ? 1u : 2u);
    EXPECT_EQ(moof->mfhd != nullptr, !kept.empty());
    if (!kept.empty()) {
      EXPECT_EQ(ChildTypes(*moof->GetTrackFragment(0)), kept);
    }
    EXPECT_THAT(ChildTypes(*moof->GetTrackFragment(count - 1)), ElementsAre("tfhd", "trun"));
  }
}

// As the last of them, one without records that counts more samples than the file has bytes.
TEST(TrackFragment, DropsARunThatWouldRunPastItsEndAndReadsOn) {
  // The first run has no count, the second announces a data offset that is absent, and the third
  // has its fields but 6 bytes too many behind them.
  const Bytes kRuns[] = {
      FullBox("trun", 0, 0),
      FullBox("trun", 0, 0x001, U32(0)),
      FullBox("trun", 0, 0x001, U32(4'000'000'000), U32(8), Zeros(6)),
  };
  for (const Bytes& run : kRuns) {
    const auto traf = ReadAs<CTrackFragmentAtom>(Box("traf", run, Trun({.sizes = {7}}), Tfhd()));
    ASSERT_EQ(traf.status, MP4_STATUS_OK) << testing::PrintToString(run);
    EXPECT_THAT(ChildTypes(*traf), ElementsAre("trun", "tfhd"));
    EXPECT_EQ(traf->GetSampleCount(), 1u);
    // The lost run stood before all the others, and it is remembered as 0 although it is no longer
    // a child.
    EXPECT_THAT(traf->lostRuns, ElementsAre(0));
  }
}

// As the rows of a table, whether it has room for some of them, none, or part of one.
TEST(TrackFragment, KeepsTheWholeRecordsOfARunThatCountsMoreAndReadsOn) {
  // With flags 0x300 a record is 8 bytes. The first run has 16 bytes for its 3 samples and keeps
  // 2; the second has 20, and the 4 left over make no record. The third announces sizes but has
  // none, so it stays as a run of 0 samples, whereas a run whose flags announce no records is
  // dropped for the same count.
  const struct {
    Bytes run;
    std::vector<MP4TrunSample> kept;
  } cases[] = {
      {FullBox("trun", 0, 0x300, Words({3, 40, 10, 41, 11})), {{40, 10}, {41, 11}}},
      {FullBox("trun", 0, 0x300, Words({3, 40, 10, 41, 11, 42})), {{40, 10}, {41, 11}}},
      {FullBox("trun", 0, 0x201, Words({4'000'000'000, 8})), {}},
  };
  for (const auto& [run, kept] : cases) {
    const auto traf = ReadAs<CTrackFragmentAtom>(Box("traf", run, Trun({.sizes = {7}}), Tfhd()));
    ASSERT_EQ(traf.status, MP4_STATUS_OK) << testing::PrintToString(run);
    EXPECT_THAT(ChildTypes(*traf), ElementsAre("trun", "trun", "tfhd"));
    EXPECT_EQ(SamplesOf(static_cast<const CTrackFragmentRunAtom&>(*traf->childList[0])), kept);
    // The samples kept, and the one of the healthy run behind.
    EXPECT_EQ(traf->GetSampleCount(), kept.size() + 1);
    EXPECT_THAT(traf->lostRuns, testing::IsEmpty());
  }
}

// The header that it replaced goes with it.
TEST(TrackFragment, DropsAHeaderTooShortForItsFieldsAndReadsOn) {
  // The flags announce a duration with no bytes for it, then a base data offset of 8 bytes with 4
  // present; the last header lacks even its track ID.
  const Bytes kHeaders[] = {
      FullBox("tfhd", 0, 0x08, U32(1)),
      FullBox("tfhd", 0, 0x01, U32(1), U32(2)),
      FullBox("tfhd", 0, 0),
  };
  for (const Bytes& header : kHeaders) {
    // Of the three headers the first is replaced and the second dropped, so the one 'tfhd' left is
    // the last, and it stands behind the run.
    const auto traf =
        ReadAs<CTrackFragmentAtom>(Box("traf", Tfhd(), header, Trun({.sizes = {7}}), Tfhd()));
    ASSERT_EQ(traf.status, MP4_STATUS_OK) << testing::PrintToString(header);
    EXPECT_THAT(ChildTypes(*traf), ElementsAre("trun", "tfhd"));
    EXPECT_EQ(traf->GetSampleCount(), 1u);
    const auto alone = ReadAs<CTrackFragmentAtom>(Box("traf", header, Trun({.sizes = {7}})));
    EXPECT_THAT(ChildTypes(*alone), ElementsAre("trun"));
    // The pointer must be cleared along with the child, or it would lead to an atom that is gone.
    EXPECT_EQ(alone->tfhd, nullptr);
  }
}

TEST(TrackFragment, DropsADecodeTimeTooShortForItsFieldAndReadsOn) {
  // Version 1 has 4 of its 8 bytes, and version 0 has none of its 4. Read on its own such a box
  // reports an overrun; inside a track fragment it costs the decode time and nothing more.
  const Bytes kTimes[] = {FullBox("tfdt", 1, 0, U32(7)), FullBox("tfdt", 0, 0)};
  for (const Bytes& time : kTimes) {
    const auto traf = ReadAs<CTrackFragmentAtom>(Box("traf", Tfhd(), time, Trun({.sizes = {7}})));
    ASSERT_EQ(traf.status, MP4_STATUS_OK) << testing::PrintToString(time);
    EXPECT_THAT(ChildTypes(*traf), ElementsAre("tfhd", "trun"));
    EXPECT_EQ(traf->tfdt, nullptr);
  }
  // The rest of a longer one is passed over.
  const auto traf = ReadAs<CTrackFragmentAtom>(
      Box("traf", FullBox("tfdt", 0, 0, Cat(U32(7), Zeros(4))), Trun({.sizes = {7}})));
  ASSERT_EQ(traf.status, MP4_STATUS_OK);
  EXPECT_THAT(ChildTypes(*traf), ElementsAre("tfdt", "trun"));
  EXPECT_EQ(traf->tfdt->baseMediaDecodeTime, 7u);
}

TEST(TrackFragment, KeepsATrickPlayBoxThatFailedAndBuildsNone) {
  // The 'trik' lacks its version and flags, and the 4 zeros after it are too few for another box
  // header.
  const auto traf = ReadAs<CTrackFragmentAtom>(Box("traf", Box("trik"), Zeros(4)));
  EXPECT_THAT(ChildTypes(*traf), ElementsAre("trik"));
  EXPECT_EQ(CTrackFragmentAtom().CreateTrickPlay(), MP4_STATUS_UNSUPPORTED);
}

// A box with this body, once at its true size and once claiming an endless one.
template <typename Atom>
void ExpectCheapRead(std::string_view type, const Bytes& body, Status atTrueSize) {
  SCOPED_TRACE(type);
  const Bytes honest = Box(type, body);
  // A 32-bit size of 1 says that the real size follows the type in 64 bits, here the largest
  // signed value. The body is unchanged, so the data end long before the box does.
  const Bytes endless = Cat(U32(1), Text(type), U64(INT64_MAX), body);
  // Made after both inputs, so that the bytes of building them are not counted.
  const FailingNew heap;
  EXPECT_EQ(ReadAs<Atom>(honest).status, atTrueSize);
  EXPECT_EQ(ReadAs<Atom>(endless).status, MP4_STATUS_END_OF_DATA);
  EXPECT_LT(heap.bytesAsked, 10'000u);
}

TEST(FragmentBoxes, SpendNothingOnCountsThatTheDataCannotHonour) {
  // The first word of each body is its version and flags, and -1 stands for a count or size of
  // 0xFFFFFFFF. Flags 0xF00 mean records of 16 bytes, and the 8 bytes present hold none.
  ExpectCheapRead<CTrackFragmentRunAtom>("trun", Words({0xF00, -1, 1, 2}), MP4_STATUS_OK);
  ExpectCheapRead<CProtectionSysSpecHeaderAtom>("pssh", Cat(Zeros(20), U32(-1)),
                                                MP4_STATUS_BOX_OVERRUN);
  ExpectCheapRead<CSubSampleInformationAtom>("subs", Words({0, -1, 1, -1}), MP4_STATUS_BOX_OVERRUN);
  ExpectCheapRead<CSampleEncryptionAtom>("senc", Words({2, -1, 1, 2, -1}), MP4_STATUS_OK);
  ExpectCheapRead<CProgressiveDownloadInfAtom>("pdin", Words({0, 1, 2}), MP4_STATUS_OK);
  ExpectCheapRead<CTrickPlayBox>("trik", Words({0, 1}), MP4_STATUS_OK);
}

TEST(MovieFragment, IsBuiltFromDefaultChildren) {
  CMovieFragmentAtom moof{CMP4BaseAtom("moof"_4cc)};
  // mfhd and track fragment 0 exist once these two calls succeed; the lines below use both without
  // a check for null.
  ASSERT_EQ(moof.CreateFragmentHeader(), MP4_STATUS_OK);
  ASSERT_EQ(moof.CreateTrackFragment(), MP4_STATUS_OK);
  moof.mfhd->sequenceNumber = 4;
  for (const FourCC type : {"tfhd"_4cc, "trun"_4cc, "subs"_4cc, "senc"_4cc}) {
    ASSERT_EQ(moof.GetTrackFragment(0)->CreateChild(type), MP4_STATUS_OK);
  }
  // The children are written in the order of their creation. Eight zero bytes are version and
  // flags, then one 32-bit field: the track ID of 'tfhd' or the count of the others.
  EXPECT_EQ(Written(moof), Box("moof", FullBox("mfhd", 0, 0, U32(4)),
                               Box("traf", Box("tfhd", Zeros(8)), Box("trun", Zeros(8)),
                                   Box("subs", Zeros(8)), Box("senc", Zeros(8)))));
}

}  // namespace
}  // namespace test
