// Streams whose track headers do not tell them apart, in an ffmpeg clip whose bytes are changed.

#include <algorithm>
#include <functional>

#include "tests/api/fixtures.h"
#include "tests/support/clips.h"

namespace test {
namespace {

// Where the type of each track header lies. The clip's movie box follows its media data.
std::vector<size_t> TrackHeaders(const Bytes& file) {
  const Bytes type = Text("tkhd");
  std::vector<size_t> found;
  for (auto at = std::search(file.begin(), file.end(), type.begin(), type.end()); at != file.end();
       at = std::search(at + 1, file.end(), type.begin(), type.end())) {
    found.push_back(static_cast<size_t>(at - file.begin()));
  }
  return found;
}

// After the type come version and flags, and two times of 32 or 64 bits.
size_t TrackIdAt(const Bytes& file, size_t header) { return header + (file[header + 4] ? 24 : 16); }

// ffprobe reads each changed file as two streams of 50 and 95 packets, those of the clip: where the
// IDs are the same it gives both ID 1, and to a track without a header it gives none.
TEST(TrackIds, TellApartTheStreamsOfAFileWhoseHeadersDoNot) {
  const Clip clip = LoadClip("h264_aac.mp4");
  const std::vector<size_t> headers = TrackHeaders(clip.bytes);
  ASSERT_EQ(headers.size(), 2u);
  const auto changed = [&](const std::function<void(Bytes&)>& change) {
    Bytes bytes = clip.bytes;
    change(bytes);
    return bytes;
  };
  const auto remove = [&](Bytes& bytes, size_t header) {
    std::ranges::copy(Text("free"), bytes.begin() + static_cast<ptrdiff_t>(header));
  };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"the audio has the video's ID", changed([&](Bytes& bytes) {
         std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(TrackIdAt(bytes, headers[0])), 4,
                     bytes.begin() + static_cast<ptrdiff_t>(TrackIdAt(bytes, headers[1])));
       })},
      {"the audio has no header", changed([&](Bytes& bytes) { remove(bytes, headers[1]); })},
      {"neither has a header", changed([&](Bytes& bytes) {
         remove(bytes, headers[0]);
         remove(bytes, headers[1]);
       })},
  };

  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    FakeHost host;
    ASSERT_EQ(host.Open(host.AddFile("changed.mp4", bytes)), kOk);
    ASSERT_EQ(host.FileInfo().streamCount, 2);
    for (int32_t n = 0; n < 2; ++n) {
      const ClipStream& stream = clip.streams[static_cast<size_t>(n)];
      EXPECT_EQ(+host.Info(n).trackId, stream.trackId);  // the records are packed
      EXPECT_EQ(+host.Format(n).trackId, stream.trackId);
      EXPECT_EQ(+host.Info(n).sampleCount, stream.packets.size());
    }
    for (const ParserOptions& mode : kDeliveryModes) {
      SCOPED_TRACE(mode);
      const int32_t atOnce = mode.pull ? 1 : 2;
      for (int32_t first = 0; first < 2; first += atOnce) {
        HostParser parser(host, mode);
        for (int32_t n = first; n < first + atOnce; ++n) ASSERT_EQ(parser.Add(n), kOk);
        EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
        for (int32_t n = first; n < first + atOnce; ++n) {
          std::vector<Bytes> packets;
          for (const ClipPacket& packet : clip.streams[static_cast<size_t>(n)].packets) {
            packets.push_back(clip.BytesOf(packet));
          }
          EXPECT_TRUE(Same(parser.BytesOf(n), packets)) << "stream " << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace test
