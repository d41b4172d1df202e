// The clips of tests/media, each with what ffprobe found in it. To run a test on every clip:
//
//   class Reading : public ClipTest {};
//   TEST_P(Reading, FindsEverySample) { ... clip.streams ... }
//   INSTANTIATE_TEST_SUITE_P(Clips, Reading, testing::ValuesIn(ClipNames()), ClipTestName);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace test {

// A sample, except that of PCM, A-law, µ-law and ADPCM it is some part of a chunk. Times are in the
// stream's timescale, start at decode time 0 and ignore the edit list.
struct ClipPacket {
  uint64_t offset = 0;
  uint32_t size = 0;
  int64_t pts = 0;
  int64_t dts = 0;
  int64_t duration = 0;  // until the next packet, or as a fragment's run states it
  bool key = false;      // all audio packets are
};

// One track. Names are ffprobe's; what does not apply to the type is 0 or empty.
struct ClipStream {
  uint32_t trackId = 0;
  std::string type{};   // "video", "audio", "subtitle" or "data"
  std::string codec{};  // "h264", "aac", "pcm_s24le", ...
  std::string tag{};    // the four bytes of the sample entry's type
  uint32_t timescale = 0;
  int64_t duration = 0;
  int64_t firstPts = 0;  // of its first packet on the movie's time line, the edit list applied
  // The leading empty edits that delay it, as the file states them in the movie's timescale;
  // ffprobe rounds them to its own time base in `firstPts`.
  uint64_t emptyEdits = 0;
  uint32_t movieTimescale = 1;
  double played = 0;  // ffprobe's duration in seconds, the edit list applied
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t aspectX = 0;  // of the display, in lowest terms
  uint32_t aspectY = 0;
  std::string fieldOrder{};  // "progressive", "tt", "bb", "tb", "bt" or "unknown"
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  uint32_t bitsPerSample = 0;
  Bytes extradata{};                  // the body of 'avcC', or the configuration in 'esds'
  std::vector<ClipPacket> packets{};  // in decode order

  bool IsVideo() const { return type == "video"; }
  bool IsAudio() const { return type == "audio"; }
  // Whether the file's samples are single audio frames, which are handled a chunk at a time.
  bool IsChunked() const { return codec.starts_with("pcm_") || codec.starts_with("adpcm_"); }
  double Seconds(int64_t time) const { return static_cast<double>(time) / timescale; }

  // How far `packets`' times lie from where the edit list places them.
  int64_t EditShift() const;
  // Where a packet's `pts` stands on the movie's time line, in units of 100 ns cut toward 0: the
  // exact fraction, its empty edits counted as the file states them.
  int64_t TimeUnits(int64_t pts) const;
  // The latest end of its packets on the movie's time line, and how long it lasts from where it
  // starts there, but not before 0.
  int64_t LatestEnd() const;
  int64_t PlayedDuration() const { return LatestEnd() - std::max<int64_t>(firstPts, 0); }
};

struct Clip {
  std::string name{};
  std::string path{};
  Bytes bytes{};
  std::vector<ClipStream> streams{};  // in the order of the movie box
  double played = 0;                  // ffprobe's duration of the file, the edit lists applied

  bool IsFragmented() const { return name.starts_with("fragmented"); }
  Bytes BytesOf(const ClipPacket& packet) const { return Slice(bytes, packet.offset, packet.size); }
  Bytes BytesOf(const ClipStream& stream) const;  // its packets end to end
  double LatestEnd() const;  // in seconds, of the packets of its video and audio streams
};

std::vector<std::string> ClipNames();  // "h264_aac.mp4", ..., sorted
std::string ClipPath(const std::string& name);
Clip LoadClip(const std::string& name);  // throws if there is no such clip

class ClipTest : public testing::TestWithParam<std::string> {
 protected:
  const Clip clip = LoadClip(GetParam());
};
std::string ClipTestName(const testing::TestParamInfo<std::string>& info);  // "h264_aac_mp4"

}  // namespace test
