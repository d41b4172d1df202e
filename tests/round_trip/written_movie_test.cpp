// Movies that the box classes build around the samples of a real clip, read back through the
// exported functions.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "mp4box/fragments/movie_fragment_atom.h"
#include "mp4box/headers/file_type_atom.h"
#include "mp4box/movie/movie_atom.h"
#include "mp4box/opaque_atoms.h"
#include "spl/time_units.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/clips.h"
#include "tests/support/fake_host.h"

namespace test {
namespace {

constexpr uint32_t kMovieTimescale = 1000;
constexpr uint64_t kHeaderSize = CMP4BaseAtom::kShortHeaderSize;

using Packets = std::span<const ClipPacket>;

template <typename Range>
uint32_t Count(const Range& range) {
  return static_cast<uint32_t>(std::size(range));
}

// Every sample of the clip lasts as long as the first of its stream.
uint32_t SampleDuration(const ClipStream& stream) {
  // Needs at least two packets in the stream.
  return static_cast<uint32_t>(stream.packets[1].dts - stream.packets[0].dts);
}

// The first picture shown stands at 0.
int32_t CompositionOffset(const ClipStream& stream, const ClipPacket& packet) {
  // With a first pts of 1024, a packet with dts 1024 and pts 1536 gets 1536 - 1024 - 1024 = -512,
  // and is shown at 1024 - 512 = 512. The sum works out only while the written decode times, which
  // start at 0 and grow by SampleDuration, equal the dts of the clip.
  return static_cast<int32_t>(packet.pts - stream.packets[0].pts - packet.dts);
}

// The clip is cut into five slices, each with a part of every stream. Those of the video are GOPs.
constexpr size_t kSlices = 5;
// Five slices cover at most 60 pictures and 95 sound samples; a longer stream would lose its tail
// and fail the count in ExpectSamples. The last slice may be shorter, but its start must still lie
// within the stream, since subspan does not check it.
Packets SliceOf(const ClipStream& stream, size_t slice) {
  const size_t length = stream.IsVideo() ? 12 : 19;
  const Packets rest = Packets(stream.packets).subspan(slice * length);
  return rest.first(std::min(length, rest.size()));
}

// The Create functions of the boxes return a status, so the new box is fetched from the end of the
// child list. The list must not be empty, and a child of another type makes the cast throw.
template <typename Child>
Child& LastChild(CMP4BaseContainerAtom& container) {
  return dynamic_cast<Child&>(*container.childList.back());
}

void Describe(CMP4SampleDescriptionAtom& stsd, const ClipStream& stream) {
  auto entry = std::make_unique<MP4SampleEntryInfo>();
  entry->dataReferenceIndex = 1;
  if (stream.IsVideo()) {
    stsd.handlerType = "vide"_4cc;
    stsd.avcC = std::make_unique<CH264SpecificBoxAtom>(CMP4BaseAtom("avcC"_4cc));
    stsd.avcC->config = stream.extradata;
    entry->format = "avc1"_4cc;
    // The entry's size includes its child box, which is written once just to be measured. The
    // configuration must therefore be in place before this line; the same goes for the 'esds'
    // below.
    entry->size = 86 + Count(Written(*stsd.avcC));
    entry->width = static_cast<uint16_t>(stream.width);
    entry->height = static_cast<uint16_t>(stream.height);
    entry->frameCount = 1;
    entry->depth = 24;
    entry->colorTableId = -1;
  } else {
    stsd.esds = std::make_unique<CMP4ESDAtom>();
    stsd.handlerType = stsd.esds->handlerType = "soun"_4cc;
    stsd.esds->objectTypeIndication = 0x40;
    stsd.esds->decoderSpecificInfo = stream.extradata;
    entry->format = "mp4a"_4cc;
    entry->size = 36 + Count(Written(*stsd.esds));
    entry->channelCount = static_cast<uint16_t>(stream.channels);
    entry->sampleSize = 16;
    entry->sampleRate = static_cast<float>(stream.sampleRate);
  }
  stsd.entries.push_back(std::move(entry));
  stsd.entryCount = 1;
}

// A track that has no samples yet.
void AddTrack(CMP4MovieAtom& movie, const ClipStream& stream) {
  ASSERT_EQ(movie.CreateTrack(static_cast<int32_t>(stream.trackId)), MP4_STATUS_OK);
  // Stays above every ID in use only if the streams come in ascending order of their IDs.
  movie.mvhd->nextTrackID = stream.trackId + 1;
  CMP4TrackAtom& track = *movie.trackList.back();
  track.tkhd->width = stream.width;
  track.tkhd->height = stream.height;
  track.mdia->mdhd->timescale = stream.timescale;
  ASSERT_EQ(track.mdia->hdlr->SetHandler(stream.IsVideo() ? "avc "_4cc : "aac "_4cc, 0),
            MP4_STATUS_OK);
  // Only sound changes the media header that came with the track.
  if (stream.IsAudio()) {
    track.mdia->minf->mediaHeader->SetType("smhd"_4cc);
    track.mdia->minf->mediaHeader->SetFlags(0);
  }
  Describe(*track.GetSampleTable()->stsd, stream);
}

void ListPictureOrder(CMP4SampleTableAtom& table, const ClipStream& stream) {
  ASSERT_EQ(table.CreateSyncSample(), MP4_STATUS_OK);
  ASSERT_EQ(table.CreateCompositionOffset(), MP4_STATUS_OK);
  table.ctts->SetVersion(1);  // some offsets are negative
  table.ctts->timescale = stream.timescale;
  std::vector<int32_t>& offsets = table.ctts->offsetSource;
  for (const ClipPacket& packet : stream.packets) {
    const auto offset = static_cast<int32_t>(
        std::lround(stream.Seconds(CompositionOffset(stream, packet)) * kTimeUnitsPerSecond));
    // The table counts runs of equal offsets while offsetSource has one value per sample: 0, 0,
    // 512, 0 are four offsets in three entries. The comparison has to come before the push, or
    // each offset would be compared with itself.
    if (offsets.empty() || offset != offsets.back()) ++table.ctts->entryCount;
    offsets.push_back(offset);
    // Sample numbers start at 1. As the offset of this packet is already in the list, the length
    // of the list is its number.
    if (packet.key) table.stss->writerEntries.push_back(Count(offsets));
  }
  table.stss->entryCount = Count(table.stss->writerEntries);
}

// Covers the whole stream, so it is called once per track, whatever the number of chunks.
void ListTimes(CMP4MovieAtom& movie, CMP4TrackAtom& track, const ClipStream& stream) {
  CMP4SampleTableAtom& table = *track.GetSampleTable();
  table.stts->writerEntries = {{Count(stream.packets), SampleDuration(stream)}};
  if (stream.IsVideo()) ListPictureOrder(table, stream);

  const uint32_t duration = Count(stream.packets) * SampleDuration(stream);
  track.mdia->mdhd->duration32 = duration;
  // From stream ticks to movie ticks, rounded down: 90 samples of 1024 at 48000 give 92160 * 1000
  // / 48000 = 1920. The product is taken in 32 bits, so the duration must stay below about 4.29
  // million ticks.
  track.tkhd->duration32 = duration * kMovieTimescale / stream.timescale;
  // The movie lasts as long as its longest track.
  movie.mvhd->duration32 = std::max(movie.mvhd->duration32, track.tkhd->duration32);
}

void ListChunk(CMP4SampleTableAtom& table, Packets packets, uint64_t fileOffset) {
  table.stco->writerOffsets.push_back(fileOffset);
  // Each chunk gets a run of its own, even if the count repeats. The increment yields the chunk's
  // number, counted from 1, so the second chunk of 12 pictures is listed as {2, 12, 1}.
  table.stsc->runs.push_back({++table.stco->entryCount, Count(packets), 1});
  ++table.stsc->entryCount;
  for (const ClipPacket& packet : packets) table.stsz->writerSizes.push_back(packet.size);
  table.stsz->sampleCount += Count(packets);
}

// `dataOffset` is left for the caller, since it depends on the size of the whole 'moof'.
void AddRun(CMovieFragmentAtom& fragment, const ClipStream& stream, Packets packets) {
  using Run = CTrackFragmentRunAtom;
  constexpr uint32_t kNotSync = 0x10000;
  ASSERT_EQ(fragment.CreateTrackFragment(), MP4_STATUS_OK);
  auto& track = LastChild<CTrackFragmentAtom>(fragment);
  ASSERT_EQ(track.CreateTrackFragmentHeader(), MP4_STATUS_OK);
  track.tfhd->trackId = stream.trackId;
  // Data offsets count from the first byte of the 'moof', so they do not depend on where the
  // fragment lies in the file.
  track.tfhd->SetFlags(CTrackFragmentHeaderAtom::kDefaultBaseIsMoof);

  ASSERT_EQ(track.CreateTrackRun(), MP4_STATUS_OK);
  auto& run = LastChild<Run>(track);
  // Version 1 makes the composition offsets signed.
  run.SetVersion(1);
  // The flags name the fields stored for each sample. Duration is not among them and comes from
  // the default in the track's 'trex'.
  run.SetFlags(Run::kDataOffsetPresent | Run::kSampleSizePresent | Run::kSampleFlagsPresent |
               Run::kSampleCompositionOffsetPresent);
  for (const ClipPacket& packet : packets) {
    run.samples.push_back({.size = packet.size,
                           .flags = packet.key ? 0 : kNotSync,
                           .compositionOffset = CompositionOffset(stream, packet)});
  }
  run.sampleCount = Count(packets);
}

// Holds the clip, the movie box made from it and the file as written so far. SetUp writes the file
// type and prepares empty tracks in the order of the clip's streams; each test adds the samples
// its own way, appends the boxes and ends with ExpectTheClipBack.
class WrittenMovie : public testing::Test {
 protected:
  void SetUp() override {
    CMP4FileTypeAtom fileType{CMP4BaseAtom("ftyp"_4cc)};
    fileType.SetMajorBrand("iso5"_4cc);
    fileType.AddCompatibleBrand("iso5"_4cc);
    Append(fileType);

    ASSERT_EQ(movie.Init(), MP4_STATUS_OK);
    movie.mvhd->timescale = kMovieTimescale;
    for (const ClipStream& stream : clip.streams) ASSERT_NO_FATAL_FAILURE(AddTrack(movie, stream));
  }

  void Append(CMP4BaseAtom& box) {
    const Bytes bytes = Written(box);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }

  // Gives the place of the samples in the payload.
  uint64_t Store(CMP4MediaDataAtom& media, Packets packets) const {
    // Taken before the payload grows. If the pictures fill 5000 bytes, the sound stored next
    // starts at 5000. The box header is not included, so callers add kHeaderSize.
    const uint64_t start = media.GetDataSize();
    for (const ClipPacket& packet : packets) {
      media.chunks.push_back(clip.BytesOf(packet));
      media.SetDataSize(media.GetDataSize() + packet.size, /*large=*/false);
    }
    return start;
  }

  void ExpectTheClipBack() const {
    FakeHost host;
    ASSERT_EQ(host.Open(host.AddFile("written.mp4", file)), MP4DMUX_OK);
    ASSERT_EQ(int{host.FileInfo().streamCount}, 2);
    HostParser parser(host);
    ASSERT_EQ(parser.Add(0), MP4DMUX_OK);
    ASSERT_EQ(parser.Add(1), MP4DMUX_OK);
    ASSERT_EQ(parser.ReadAll(), Outcome::kEnd);

    for (const int32_t number : {0, 1}) {
      const ClipStream& stream = clip.streams[static_cast<size_t>(number)];
      SCOPED_TRACE(stream.codec);
      const mp4dmux_stream_format_tt format = host.Format(number);
      EXPECT_EQ(uint32_t{format.streamType},
                stream.IsVideo() ? MP4DMUX_STREAM_H264 : MP4DMUX_STREAM_AAC);
      const uint8_t* config = format.rawDecoderConfig;
      EXPECT_EQ(Bytes(config, config + format.rawDecoderConfigSize), stream.extradata);
      ExpectSamples(parser[number].samples, stream);
    }
  }

  void ExpectSamples(const std::vector<Sample>& samples, const ClipStream& stream) const {
    constexpr double kTolerance = 6;  // ticks: start and duration are each cut to 100 ns
    // Counts from the first pts of the stream, the same shift that CompositionOffset applies when
    // writing.
    const auto ticks = [&](int64_t time) {
      return stream.Seconds(time - stream.packets[0].pts) * MP4DMUX_TICKS_PER_SECOND;
    };
    // Guards the indexing of the packets below.
    ASSERT_EQ(samples.size(), stream.packets.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      SCOPED_TRACE(i);
      const ClipPacket& packet = stream.packets[i];
      ASSERT_EQ(samples[i].bytes, clip.BytesOf(packet));
      ASSERT_NEAR(static_cast<double>(samples[i].startTime), ticks(packet.pts), kTolerance);
      ASSERT_NEAR(static_cast<double>(samples[i].endTime),
                  ticks(packet.pts + SampleDuration(stream)), kTolerance);
      // Sync marks are compared for video only.
      ASSERT_TRUE(stream.IsAudio() || samples[i].IsSync() == packet.key);
    }
  }

  const Clip clip = LoadClip("h264_aac.mp4");
  CMP4MovieAtom movie;
  Bytes file;
};

TEST_F(WrittenMovie, ReadsBackWhenItsSamplesAreInTables) {
  CMP4MediaDataAtom media{CMP4BaseAtom("mdat"_4cc)};
  media.SetDataSize(0, /*large=*/false);
  for (size_t slice = 0; slice < kSlices; ++slice) {
    CMP4TrackAtom* track = movie.GetFirstTrack();
    for (const ClipStream& stream : clip.streams) {
      const Packets packets = SliceOf(stream, slice);
      if (slice == 0) ListTimes(movie, *track, stream);
      // The file holds just the 'ftyp' at this point and the media box is appended right behind
      // it, so this sum is the final position of the chunk. Appending anything before the media
      // would make the offsets wrong.
      ListChunk(*track->GetSampleTable(), packets,
                file.size() + kHeaderSize + Store(media, packets));
      track = movie.GetNextTrack();
    }
  }
  Append(media);
  // The movie goes last, once its tables list every chunk.
  Append(movie);
  ExpectTheClipBack();
}

TEST_F(WrittenMovie, ReadsBackWhenItsSamplesAreInFragments) {
  // The extends box has to be complete before the movie is appended, as Append writes the bytes at
  // once.
  ASSERT_EQ(movie.CreateMovieExtends(), MP4_STATUS_OK);
  for (const ClipStream& stream : clip.streams) {
    ASSERT_EQ(movie.mvex->CreateTrackExtends(), MP4_STATUS_OK);
    auto& defaults = LastChild<CTrackExtendsAtom>(*movie.mvex);
    defaults.trackId = stream.trackId;
    defaults.defaultSampleDuration = SampleDuration(stream);
  }
  Append(movie);

  for (uint32_t slice = 0; slice < kSlices; ++slice) {
    CMovieFragmentAtom fragment{CMP4BaseAtom("moof"_4cc)};
    ASSERT_EQ(fragment.CreateFragmentHeader(), MP4_STATUS_OK);
    fragment.mfhd->sequenceNumber = slice + 1;
    for (const ClipStream& stream : clip.streams) AddRun(fragment, stream, SliceOf(stream, slice));
    // The size must be known before the data offsets can be set. Filling them in does not change
    // it, because the flag for the field is already set and its width is fixed.
    ASSERT_EQ(fragment.ComputeSize(), MP4_STATUS_OK);

    CMP4MediaDataAtom media{CMP4BaseAtom("mdat"_4cc)};
    media.SetDataSize(0, /*large=*/false);
    for (uint32_t i = 0; i < clip.streams.size(); ++i) {
      const uint64_t place = Store(media, SliceOf(clip.streams[i], slice));
      // The payload follows the 'moof' directly: with a 'moof' of 500 bytes, the video starts at
      // 500 + 8 and the sound at 508 plus the bytes of the video slice. Fragment i belongs to
      // stream i, as AddRun was called in that order.
      LastChild<CTrackFragmentRunAtom>(*fragment.GetTrackFragment(i)).dataOffset =
          static_cast<int32_t>(fragment.GetSize() + kHeaderSize + place);
    }
    Append(fragment);
    Append(media);
  }
  ExpectTheClipBack();
}

}  // namespace
}  // namespace test
