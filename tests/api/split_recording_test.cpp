// Reading on from one part of a list into the next.

#include <filesystem>

#include "tests/api/fixtures.h"

namespace test {
namespace {

// The parts have different sample counts, so the first sample of the second part is number 3 and a
// mix-up of the parts shows in the bytes.
class SplitRecording : public ModeTest {
 protected:
  const std::vector<Bytes> first = Samples(3, 100, 1);
  const std::vector<Bytes> second = Samples({20000, 100}, 2);
};

TEST_P(SplitRecording, PositionsRunOnAndTimesRestart) {
  const MovieFile parts[] = {Movie({Video(first)}), Movie({Video(second)}, {.moovFirst = true})};
  FakeHost plain(BackEnd::kPlainFiles);
  ASSERT_EQ(plain.Open(plain.AddList({parts[0].bytes, parts[1].bytes})), kOk);
  HostParser parser(plain, options);
  ASSERT_EQ(parser.Add(0), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  ASSERT_TRUE(Same(parser.BytesOf(0), Then(first, second)));
  for (uint32_t i = 0; i < 2; ++i) {
    // The position counts the whole first file, including the boxes around its media data, and
    // then the offset within the second.
    EXPECT_EQ(parser[0].samples[3 + i].position, parts[0].Size() + parts[1].offsets[0][i]);
    EXPECT_EQ(parser[0].samples[3 + i].startTime, i * kSampleTicks);
  }
}

TEST_P(SplitRecording, GoesOnAfterMediaDataThatHoldsNoFurtherSample) {
  ASSERT_EQ(host.Open(host.AddList({Movie({Video(first)}, {.mdatTail = Zeros(1)}).bytes,
                                    Movie({Video(second)}, {.mdatTail = Zeros(90000)}).bytes,
                                    Movie({Video(first)}, {.mdatTail = Zeros(1)}).bytes})),
            kOk);
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  EXPECT_REFUSED(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), Then(Then(first, second), first)));
}

TEST_P(SplitRecording, GoesOnThroughAPartInWhichTheStreamIsEmpty) {
  const Track audio = Audio(Samples(2, 10));
  // The audio track keeps the middle part from being empty altogether and is not added to the
  // parser.
  ASSERT_EQ(
      host.Open(host.AddList({Movie({Video(first), audio}).bytes, Movie({Video({}), audio}).bytes,
                              Movie({Video(second), audio}).bytes})),
      kOk);
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  // The part without video takes up no sample numbers, so 3 is the first sample of the last part.
  // The receiver is not cleared, which is why the second list is expected twice.
  ASSERT_EQ(parser.Seek({.sample = 3}), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), Then(Then(first, second), second)));
}

TEST_P(SplitRecording, FailsIfTheNextPartCannotBeEnteredAndRecoversWithASeek) {
  ASSERT_EQ(host.Open(host.AddList({Movie({Video(first)}).bytes, Movie({Video(second)}).bytes})),
            kOk);
  for (Fault* fault : {&host.open, &host.seek, &host.read}) {
    for (const size_t resume : {1u, 3u}) {  // in the part left, and in the one not reached
      SCOPED_TRACE(resume);
      HostParser parser(host, options);
      ASSERT_EQ(parser.Add(0), kOk);
      // Three steps use up the first part, so the fault set next hits the way into the second, be
      // it an open, a seek or a read.
      for (int step = 0; step < 3; ++step) ASSERT_EQ(parser.Step(), Outcome::kMore);
      fault->FailAt(1);
      EXPECT_REFUSED(parser.ReadAll(), Outcome::kFailed);
      // The failure lasts: stepping again does not retry, and only a successful Seek brings the
      // parser back.
      EXPECT_EQ(parser.Step(), Outcome::kFailed);

      // Without this the samples from before the failure would be compared too.
      parser[0].samples.clear();
      ASSERT_EQ(parser.Seek({.sample = static_cast<int64_t>(resume)}), kOk);
      EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
      EXPECT_TRUE(Same(parser.BytesOf(0), From(Then(first, second), resume)));
    }
  }
}

TEST_P(SplitRecording, WakesBetweenPartsWithoutASeekToTheEndOfAFile) {
  // With the movie box in front, the last sample ends the file, so after three steps the parser
  // stands exactly at the end.
  const Bytes part = Movie({Video(first)}, {.moovFirst = true}).bytes;
  host.seeksOnlyToBytes = true;
  ASSERT_EQ(host.Open(host.AddList({part, part})), kOk);
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  for (int step = 0; step < 3; ++step) ASSERT_EQ(parser.Step(), Outcome::kMore);
  // Waking has to restore that place although this host does not seek there, and reading must then
  // go on with the next part.
  ASSERT_EQ(parser.Sleep(), kOk);
  ASSERT_EQ(parser.Wake(), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), Then(first, first)));
}

TEST_P(SplitRecording, NamesAPartThatHasGoneMissing) {
  FakeHost plain(BackEnd::kPlainFiles);
  const Bytes part = Movie({Video(first)}).bytes;
  ASSERT_EQ(plain.Open(plain.AddList({part, part})), kOk);
  const Path missing = plain.Folder() / "part1.mp4";
  // The file is removed only after Open has read the list, so the loss shows when the parser first
  // needs the part.
  std::filesystem::remove(missing);
  HostParser parser(plain, options);
  ASSERT_EQ(parser.Add(0), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kFailed);
  EXPECT_EQ(parser.Seek({.sample = 3}), kError);
  const std::string message = "Unable to open file " + NarrowName(missing);
  // Reading into the part and seeking into it report the loss once each.
  EXPECT_THAT(plain.messages, testing::ElementsAre(message, message));

  // Sample 2 lies in the part that still exists, so the failed parser can go on from there and
  // delivers it a second time.
  ASSERT_EQ(parser.Seek({.sample = 2}), kOk);
  EXPECT_EQ(parser.Step(), Outcome::kMore);
  EXPECT_TRUE(Same(parser.BytesOf(0), Then(first, {first[2]})));
}

TEST_P(SplitRecording, GoesOnAfterACutPartUnlessTheHostHoldsHalfASample) {
  const MovieFile whole = Movie({Video(first)}, {.moovFirst = true});
  for (const size_t intoSample : {0U, 1U}) {
    FakeHost plain(BackEnd::kPlainFiles);
    // The movie box comes first and survives the cut, so it still lists three samples while the
    // file holds two, or two and one byte of the third.
    const Bytes cut = Slice(whole.bytes, 0, whole.offsets[0][2] + intoSample);
    ASSERT_EQ(plain.Open(plain.AddList({cut, Movie({Video(second)}).bytes})), kOk);
    HostParser parser(plain, options);
    ASSERT_EQ(parser.Add(0), kOk);
    // With direct copy the host already has the one byte of a sample that cannot be completed, so
    // reading fails. In the other cases the fragment is dropped and the next part follows.
    if (options.directCopy && intoSample != 0) {
      EXPECT_EQ(parser.ReadAll(), Outcome::kFailed);
      // The sample that was cut off still counts, so the second part starts at number 3.
      ASSERT_EQ(parser.Seek({.sample = std::ssize(first)}), kOk);
    }
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_TRUE(Same(parser.BytesOf(0), Then(From(first, 0, 2), second)));
  }
}

TEST_P(SplitRecording, DoesNotSeekIntoTheNextPartForASampleThatWasCutOff) {
  const MovieFile whole = Movie({Video(Samples(5, 100))}, {.moovFirst = true});
  const Bytes cut = Slice(whole.bytes, 0, whole.offsets[0][3]);
  FakeHost plain(BackEnd::kPlainFiles);
  ASSERT_EQ(plain.Open(plain.AddList({cut, cut})), kOk);
  HostParser parser(plain, options);
  ASSERT_EQ(parser.Add(0), kOk);
  // Each part lists five samples and holds three. Numbers 3 and 4 are missing from the first part
  // and 9 from the second. A seek to 3 must fail and not slip on to sample 5.
  for (const int64_t sample : {3, 4, 9}) {
    EXPECT_EQ(parser.Seek({.sample = sample}), kError) << sample;
    EXPECT_THAT(plain.TakeMessages(), testing::ElementsAre("Unable to find position in file list"));
    // Unlike a seek that is refused for its arguments, this one leaves the parser without a place
    // to read from.
    EXPECT_EQ(parser.Step(), Outcome::kFailed);
  }
  // Number 7 is sample 2 of the second part, the last one that the file still holds.
  ASSERT_EQ(parser.Seek({.sample = 7}), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), From(Samples(5, 100), 2, 1)));
}

TEST_P(SplitRecording, SeeksToAnEmptySampleAtTheVeryEndOfAPart) {
  // The second sample has no bytes and its offset equals the file size. It is not cut off, so the
  // seek must succeed, deliver an empty sample and go on with both samples of the next part.
  const std::vector<Bytes> samples = Samples({100, 0});
  const Bytes part = Movie({Audio(samples)}, {.moovFirst = true}).bytes;
  ASSERT_EQ(host.Open(host.AddList({part, part})), kOk);
  HostParser parser(host, options);
  ASSERT_EQ(parser.Add(0), kOk);
  ASSERT_EQ(parser.Seek({.sample = 1}), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), Then({{}}, samples)));
}

TEST_P(SplitRecording, FollowsAStreamByItsTrackId) {
  Track bigEndian = Pcm({.format = "twos"}, {Hex("01 02 03 04")}, 4);
  Track littleEndian = Pcm({.format = "sowt", .channels = 1}, {Hex("05 06 07 08")}, 2);
  // The IDs are fixed because the second part lists the tracks in reverse. Stream numbers come
  // from the first part, and in the second the stream has to be found by its ID.
  bigEndian.id = 1;
  littleEndian.id = 2;
  ASSERT_EQ(host.Open(host.AddList(
                {Movie({bigEndian, littleEndian}).bytes, Movie({littleEndian, bigEndian}).bytes})),
            kOk);
  const auto read = [&](int32_t stream, bool convert) {
    options.convertPcm = convert;
    HostParser parser(host, options);
    EXPECT_EQ(parser.Add(stream), kOk);
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    return parser[stream].samples;
  };
  // Matching by place would give 05 06 07 08 in the second half, and converting with the other
  // track's format would leave the bytes unswapped.
  EXPECT_EQ(Join(BytesOf(read(0, true))), Hex("02 01 04 03  02 01 04 03"));
  EXPECT_EQ(Join(BytesOf(read(1, true))), Hex("05 06 07 08  05 06 07 08"));
  // Sample 1 comes from the second part and has two channels, as the big-endian track does; the
  // other track has one.
  EXPECT_EQ(read(0, false).at(1).info.pcmChannels, 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, SplitRecording, testing::ValuesIn(kDeliveryModes), ModeName);

TEST(SplitRecordings, NeedEveryStreamInEveryPart) {
  const Track video = Video(Samples(1, 10));
  FakeHost host;
  // Opening the list succeeds although the second part has no audio; the gap is found when a
  // parser is created.
  ASSERT_EQ(
      host.Open(host.AddList({Movie({video, Audio(Samples(1, 10))}).bytes, Movie({video}).bytes})),
      kOk);
  // More often than there are parsers, which a failure must not use up.
  for (int attempt = 0; attempt < 33; ++attempt) {
    EXPECT_REFUSED(HostParser(host).number, 0, "Unable to attach dummy deliverer to stream 1");
  }
  // Each failed attempt must also have closed the files it opened.
  EXPECT_EQ(host.OpenHandles(), 0u);
}

}  // namespace
}  // namespace test
