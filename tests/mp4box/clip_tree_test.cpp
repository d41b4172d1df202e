// Real files, read into box trees, against what ffprobe finds in them.
#include <algorithm>
#include <list>
#include <optional>
#include <span>
#include <tuple>

#include "mp4box/fragments/movie_fragment_atom.h"
#include "mp4box/movie/movie_atom.h"
#include "mp4box/opaque_atoms.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/clips.h"

namespace test {
namespace {

// Set in a sample's flags, this bit marks it as not a key frame.
constexpr uint32_t kNonSync = 0x10000;  // sample_is_non_sync_sample

class ClipTree : public ClipTest {
 protected:
  void SetUp() override {
    MemoryReader reader(clip.bytes);
    CMP4BaseStream stream;
    ASSERT_EQ(stream.OpenReader(&reader), MP4_STATUS_OK);
    while (stream.GetRemaining() > 0) {
      CMP4BaseAtom header;
      ASSERT_EQ(header.Read(&stream), MP4_STATUS_OK);
      CMP4UnknownAtom other(header);
      // Boxes other than moov and moof are read as unknown, which just moves the stream past them.
      CMP4BaseAtom* box = &other;
      if (header.GetType() == "moov"_4cc) box = &moov.emplace(header);
      if (header.GetType() == "moof"_4cc) box = &fragments.emplace_back(header);
      ASSERT_EQ(box->Read(&stream), MP4_STATUS_OK);
      // Each box must end exactly where its header says, or the next header would be read from the
      // middle of something else.
      ASSERT_EQ(stream.GetPosition(), header.GetFileOffset() + header.GetSize());
    }
    ASSERT_TRUE(moov);
    ASSERT_EQ(moov->trackList.size(), clip.streams.size());
  }

  // Places the samples of all runs as ISO/IEC 14496-12 8.8.7 and 8.8.8 say, and compares those of
  // one stream with `packets`.
  void ExpectFragmentSamples(const ClipStream& stream, std::span<const ClipPacket> packets) const {
    std::vector<std::tuple<uint64_t, uint32_t, bool>> found;
    for (const CMovieFragmentAtom& moof : fragments) {
      // Without an explicit base, a track fragment carries on where the data of the one before it
      // ended; the first starts at the moof itself. The flag below resets the base to the moof,
      // and an explicit base offset overrides both because it is applied last.
      uint64_t offset = moof.GetFileOffset();
      for (uint32_t i = 0; i < moof.GetTrackFragmentCount(); ++i) {
        const CTrackFragmentAtom& traf = *moof.GetTrackFragment(i);
        const CTrackFragmentHeaderAtom& tfhd = *traf.tfhd;
        if (tfhd.flags & CTrackFragmentHeaderAtom::kDefaultBaseIsMoof)
          offset = moof.GetFileOffset();
        if (tfhd.HasBaseDataOffset()) offset = tfhd.GetBaseDataOffset();

        // ffmpeg writes one run to a track fragment, and all defaults into its header.
        const auto& run = dynamic_cast<CTrackFragmentRunAtom&>(*traf.FindChild("trun"_4cc));
        // The run's offset is signed. Cast to 64 bits, a negative one wraps and the sum still
        // comes out right. With a base of 1000 and an offset of 200, samples of 50 and 30 bytes
        // lie at 1200 and 1250.
        offset += static_cast<uint64_t>(run.dataOffset);
        for (uint32_t k = 0; k < run.sampleCount; ++k) {
          const MP4TrunSample sample = run.GetSample(k);
          // A zero in the run is taken as not given, and the track fragment's default steps in.
          const uint32_t size = sample.size != 0 ? sample.size : tfhd.GetDefaultSampleSize();
          const uint32_t flags = sample.flags != 0 ? sample.flags : tfhd.GetDefaultSampleFlags();
          // Samples of other tracks are not collected but still move the offset on, as the next
          // track fragment may build on it.
          if (tfhd.trackId == stream.trackId) found.emplace_back(offset, size, !(flags & kNonSync));
          offset += size;
        }
      }
    }
    decltype(found) expected;
    for (const ClipPacket& packet : packets) {
      expected.emplace_back(packet.offset, packet.size, packet.key);
    }
    EXPECT_EQ(found, expected);
  }

  std::optional<CMP4MovieAtom> moov;
  std::list<CMovieFragmentAtom> fragments;
};

// Compares the samples of a sample table with the first packets of its stream.
void ExpectSamples(CMP4SampleTableAtom& stbl, std::span<const ClipPacket> packets) {
  // The offset of the latest key packet, which the table must give as the sync sample of every
  // packet up to the next key. GetNextSampleInfo moves on with each call, so the packets have to
  // be compared in order from the first.
  uint64_t lastKey = 0;
  for (const ClipPacket& packet : packets) {
    if (packet.key) lastKey = packet.offset;
    uint64_t offset = 0;
    uint64_t syncOffset = 0;
    uint32_t size = 0;
    double duration = 0;
    ASSERT_EQ(stbl.GetNextSampleInfo(&offset, &syncOffset, &size, &duration, false), MP4_STATUS_OK);
    ASSERT_EQ(offset, packet.offset);
    ASSERT_EQ(size, packet.size) << "at " << offset;
    ASSERT_EQ(syncOffset, lastKey) << "at " << offset;
  }
}

// ffprobe cuts uncompressed sound into packets of its own, but starts one with every chunk.
void ExpectChunks(CMP4SampleTableAtom& stbl, std::span<const ClipPacket> packets) {
  // Counts the frames before the current chunk. The packet at the chunk's offset must carry that
  // number as its dts: after a first chunk of 1024 frames, the second must start at 1024. Chunks
  // are numbered from 1.
  int64_t frames = 0;
  for (uint32_t chunk = 1; chunk <= stbl.GetChunkCount(); ++chunk) {
    const auto packet = std::ranges::find(packets, stbl.GetChunkOffset(chunk), &ClipPacket::offset);
    ASSERT_NE(packet, packets.end()) << "chunk " << chunk;
    EXPECT_EQ(packet->dts, frames) << "chunk " << chunk;
    frames += stbl.GetSamplesPerChunk(chunk);
  }
  EXPECT_EQ(frames, stbl.stsz->sampleCount);
}

TEST_P(ClipTree, GivesEverySampleItsOffsetSizeAndSyncSample) {
  CMP4TrackAtom* track = moov->GetFirstTrack();
  for (const ClipStream& stream : clip.streams) {
    SCOPED_TRACE(stream.trackId);
    EXPECT_EQ(track->GetTrackID(), static_cast<int32_t>(stream.trackId));
    EXPECT_EQ(track->GetMediaTimescale(), stream.timescale);

    const std::span packets(stream.packets);
    if (stream.IsChunked()) {
      ExpectChunks(*track->GetSampleTable(), packets);
    } else {
      // The table in moov covers the first samples and the fragments must supply the rest. In a
      // clip without fragments the rest has to be empty, so a table that is too short fails too.
      // The check below keeps both spans within the packets.
      const auto count = static_cast<size_t>(track->GetSampleCount());
      ASSERT_LE(count, packets.size());
      ExpectSamples(*track->GetSampleTable(), packets.first(count));
      ExpectFragmentSamples(stream, packets.subspan(count));
    }
    // Tracks are taken in file order, side by side with the streams; SetUp has made sure that
    // there are equally many.
    track = moov->GetNextTrack();
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipTree, testing::ValuesIn(ClipNames()), ClipTestName);

}  // namespace
}  // namespace test
