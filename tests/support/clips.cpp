/*
 * Loads a media clip together with the text table beside it, and computes from both the times that
 * tests expect. LoadClip parses the table line by line into streams and packets, then walks the
 * clip's own boxes for what the table lacks: the exact empty edits and, in fragmented clips, the
 * sample durations. Both walkers keep the current track as state while they descend, so they rely
 * on the order of boxes in the file. The methods of ClipStream then place packet times on the
 * movie's time line.
 */
#include "tests/support/clips.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ranges>
#include <sstream>
#include <stdexcept>

namespace test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("Cannot open " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Decimal or 0x...; 0 for "" and "N/A".
uint32_t ToNumber(const std::string& text) {
  return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

// Without the separator, find returns npos, npos + 1 is 0 and the whole text is read. "1/48000"
// after '/' gives 48000.
uint32_t NumberAfter(char separator, const std::string& text) {
  return ToNumber(text.substr(text.find(separator) + 1));
}

// Reads the rest of a stream line as key=value words. A key that is absent reads as an empty
// string through operator[], and so ends up as 0 or empty in the result.
ClipStream ParseStream(std::istream& words) {
  std::map<std::string, std::string> values;
  for (std::string word; words >> word;) {
    const size_t equals = word.find('=');
    values[word.substr(0, equals)] = word.substr(equals + 1);
  }
  // The tag is a number with its first character in the lowest byte: 0x31637661 is written as
  // "1cva", which reversed is "avc1".
  const Bytes reversedTag = U32(ToNumber(values["codec_tag"]));
  return {.trackId = ToNumber(values["id"]),
          .type = values["codec_type"],
          .codec = values["codec_name"],
          .tag = {reversedTag.rbegin(), reversedTag.rend()},
          .timescale = NumberAfter('/', values["time_base"]),
          .duration = ToNumber(values["duration_ts"]),
          .firstPts = std::strtoll(values["first_pts"].c_str(), nullptr, 10),
          .played = std::strtod(values["played"].c_str(), nullptr),
          .width = ToNumber(values["width"]),
          .height = ToNumber(values["height"]),
          .aspectX = ToNumber(values["display_aspect_ratio"]),
          .aspectY = NumberAfter(':', values["display_aspect_ratio"]),
          .fieldOrder = values["field_order"],
          .sampleRate = ToNumber(values["sample_rate"]),
          .channels = ToNumber(values["channels"]),
          .bitsPerSample = ToNumber(values["bits_per_sample"]),
          .extradata = Hex(values["extradata"])};
}

// ffprobe leaves many durations open, so a packet lasts until the next one or the stream's end.
void ParsePacket(std::istream& words, std::vector<ClipStream>& streams) {
  size_t index = 0;
  ClipPacket packet;
  std::string statedDuration;
  words >> index >> packet.offset >> packet.size >> packet.pts >> packet.dts >> statedDuration >>
      packet.key;
  if (!words) throw std::runtime_error("Malformed packet line");

  // Throws for a stream that has not been listed yet, so stream lines must precede their packets.
  ClipStream& stream = streams.at(index);
  // Provisionally lasts to the stream's end; the next packet then cuts it short. With a stream of
  // 3000 and packets at 0 and 1000, the first starts with 3000 and loses 2000, which leaves 1000.
  // This needs the packets in decode order.
  packet.duration = stream.duration - packet.dts;
  if (!stream.packets.empty()) stream.packets.back().duration -= packet.duration;
  stream.packets.push_back(packet);
}

uint64_t BigEndian(const Bytes& bytes, size_t offset, size_t width) {
  if (offset + width > bytes.size()) throw std::runtime_error("Box runs past the clip");
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = value << 8 | bytes[offset + i];
  return value;
}

// Calls `read` with the type, the start of the body and the end of each box from `begin` to `end`.
template <typename Read>
void ForEachBox(const Bytes& file, size_t begin, size_t end, const Read& read) {
  // Fewer than 8 bytes left over at the end cannot hold a box header and are ignored.
  for (size_t at = begin; at + 8 <= end;) {
    uint64_t size = BigEndian(file, at, 4);
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    size_t header = 8;
    // A size of 1 means that a 64-bit size follows the type, and 0 that the box reaches to the end
    // of its parent.
    if (size == 1) size = BigEndian(file, at + 8, 8), header = 16;
    if (size == 0) size = end - at;
    // A size below the header's would also keep the loop from advancing, as with a box that claims
    // 4 bytes.
    if (size < header || at + size > end) throw std::runtime_error("Malformed box " + type);
    read(type, at + header, at + size);
    at += size;
  }
}

// ffprobe gives no durations of fragment samples, only their times; but a writer may leave gaps
// between fragments, so these are read from 'trex', 'tfhd' and 'trun' (ISO/IEC 14496-12 8.8) of
// each track, in the order of its samples.
class FragmentDurations {
 public:
  // One pass in file order: 'trex' has to come before the 'tfhd' that falls back on it, and 'tfhd'
  // before its 'trun' boxes, which use the track and default it leaves behind.
  explicit FragmentDurations(const Bytes& clip) : file(clip) { Walk(0, file.size()); }
  std::map<uint32_t, std::vector<uint32_t>> byTrack;

 private:
  void Walk(size_t begin, size_t end) {
    ForEachBox(file, begin, end, [this](const std::string& type, size_t body, size_t boxEnd) {
      Read(type, body, boxEnd);
    });
  }

  void Read(const std::string& type, size_t body, size_t end) {
    if (type == "moov" || type == "mvex" || type == "moof" || type == "traf") Walk(body, end);
    // After version and flags come the track, the sample description index and, 12 bytes in, the
    // default duration.
    if (type == "trex") trackDefaults[Word(body + 4)] = Word(body + 12);
    if (type == "tfhd") {
      const uint32_t flags = Word(body) & 0xFFFFFF;
      trackId = Word(body + 4);
      // Skips the optional 8-byte data offset and 4-byte description index, which precede the
      // default duration when their flags are set.
      size_t at = body + 8 + (flags & 0x1 ? 8 : 0) + (flags & 0x2 ? 4 : 0);
      defaultDuration = flags & 0x8 ? Word(at) : trackDefaults[trackId];
    }
    if (type == "trun") {
      const uint32_t flags = Word(body) & 0xFFFFFF;
      const uint32_t count = Word(body + 4);
      // Skips the optional data offset and first sample's flags to reach the table of samples.
      size_t at = body + 8 + (flags & 0x1 ? 4 : 0) + (flags & 0x4 ? 4 : 0);
      // Each of these four flags adds one 32-bit field to every sample, the duration being the
      // first. Flags 0x301 give two fields and steps of 8 bytes; with none set, `at` stays put and
      // the default serves.
      const size_t fields = std::popcount(flags & 0xF00);
      for (uint32_t i = 0; i < count; ++i, at += 4 * fields) {
        byTrack[trackId].push_back(flags & 0x100 ? Word(at) : defaultDuration);
      }
    }
  }

  uint32_t Word(size_t offset) const { return static_cast<uint32_t>(BigEndian(file, offset, 4)); }

  // Refers to the clip's bytes, which must outlive this object.
  const Bytes& file;
  std::map<uint32_t, uint32_t> trackDefaults;
  uint32_t trackId = 0;
  uint32_t defaultDuration = 0;
};

// The leading empty edits of each track (ISO/IEC 14496-12 8.6.6), in the movie's timescale.
class EmptyEdits {
 public:
  explicit EmptyEdits(const Bytes& clip) : file(clip) { Walk(0, file.size()); }
  uint32_t movieTimescale = 1;
  std::map<uint32_t, uint64_t> byTrack;

 private:
  void Walk(size_t begin, size_t end) {
    ForEachBox(file, begin, end, [this](const std::string& type, size_t body, size_t boxEnd) {
      Read(type, body, boxEnd);
    });
  }

  // Version 1 of these boxes has 64-bit times before the field wanted.
  void Read(const std::string& type, size_t body, size_t end) {
    // In a container this byte belongs to the first child's size, and `wide` goes unused.
    const bool wide = file.at(body) == 1;
    if (type == "moov" || type == "trak" || type == "edts") Walk(body, end);
    // Two times precede the field: 4 + 2 * 4 = 12 bytes in version 0, 4 + 2 * 8 = 20 in version 1.
    // The same holds for 'tkhd' below.
    if (type == "mvhd") movieTimescale = Word(body + (wide ? 20 : 12));
    if (type == "tkhd") trackId = Word(body + (wide ? 20 : 12));
    if (type == "elst") {
      const size_t width = wide ? 8 : 4;
      const uint32_t count = Word(body + 4);
      uint64_t empty = 0;
      // An entry is a duration and a media time of `width` bytes each and a 4-byte rate: 12 or 20
      // bytes.
      for (size_t at = body + 8; at < body + 8 + count * (2 * width + 4); at += 2 * width + 4) {
        const uint64_t mediaTime = BigEndian(file, at + width, width);
        // The first edit that shows media ends the delay; empty edits after it are not counted.
        if (mediaTime != (wide ? UINT64_MAX : UINT32_MAX)) break;  // not -1
        empty += BigEndian(file, at, width);
      }
      // Filed under the track of the last 'tkhd', which therefore has to precede 'edts' within
      // 'trak'.
      byTrack[trackId] = empty;
    }
  }

  uint32_t Word(size_t offset) const { return static_cast<uint32_t>(BigEndian(file, offset, 4)); }

  const Bytes& file;
  uint32_t trackId = 0;
};

void TakeEmptyEdits(Clip& clip) {
  const EmptyEdits edits(clip.bytes);
  for (ClipStream& stream : clip.streams) {
    stream.movieTimescale = edits.movieTimescale;
    // A track without an edit list keeps its delay of 0.
    if (const auto found = edits.byTrack.find(stream.trackId); found != edits.byTrack.end()) {
      stream.emptyEdits = found->second;
    }
  }
}

// The samples of fragments, the last of each stream, last as long as their run says, save those
// that it says nothing of: they last until the next fragment's time.
void TakeFragmentDurations(Clip& clip) {
  const FragmentDurations durations(clip.bytes);
  for (ClipStream& stream : clip.streams) {
    const auto found = durations.byTrack.find(stream.trackId);
    if (found == durations.byTrack.end()) continue;
    const std::vector<uint32_t>& stated = found->second;
    if (stated.size() > stream.packets.size()) throw std::runtime_error("Too many run samples");
    // Fragment samples come last: with 100 packets and 40 stated durations, they are packets 60 to
    // 99. The check above keeps this from wrapping.
    const size_t first = stream.packets.size() - stated.size();
    for (size_t i = 0; i < stated.size(); ++i) {
      // A stated 0 leaves the duration that ParsePacket derived from the times.
      if (stated[i] != 0) stream.packets[first + i].duration = stated[i];
    }
  }
}

}  // namespace

// Needs at least one packet. The earliest pts is not necessarily the first packet's, as packets
// are in decode order. With firstPts 0 and an earliest pts of 1024, the shift is -1024.
int64_t ClipStream::EditShift() const {
  return firstPts - std::ranges::min(packets, {}, &ClipPacket::pts).pts;
}

// ffprobe puts the empty edits on the nearest tick of the time base; the rest of the shift is the
// media's own, in whole ticks.
int64_t ClipStream::TimeUnits(int64_t pts) const {
  // Signed, as an unsigned delay would turn a negative mediaTime into a huge number in the sum
  // below.
  const auto delay = static_cast<int64_t>(emptyEdits);
  const int64_t rate = timescale;
  const int64_t movieRate = movieTimescale;
  // An empty edit of 1 at movie rate 1000 is 44.1 ticks at 44100, rounded to 44. With firstPts 44
  // and an earliest pts of 0, that pts gets mediaTime 0 and the result is exactly 10000 units,
  // where 44 whole ticks would give 9977.
  const int64_t roundedDelay = (delay * rate + movieRate / 2) / movieRate;
  const int64_t mediaTime = pts + EditShift() - roundedDelay;
  // Both parts are brought to the common denominator movieRate * rate and divided once, so that
  // there is a single rounding. Neither timescale may be 0.
  return 10'000'000 * (delay * rate + mediaTime * movieRate) / (movieRate * rate);
}

// Compares every packet, since with reordered frames the last one decoded need not end last. There
// must be at least one.
int64_t ClipStream::LatestEnd() const {
  const auto end = [](const ClipPacket& packet) { return packet.pts + packet.duration; };
  return std::ranges::max(packets | std::views::transform(end)) + EditShift();
}

double Clip::LatestEnd() const {
  double end = 0;
  for (const ClipStream& stream : streams) {
    if (stream.IsVideo() || stream.IsAudio()) {
      // Compared in seconds, because each stream has its own timescale.
      end = std::max(end, stream.Seconds(stream.LatestEnd()));
    }
  }
  return end;
}

Bytes Clip::BytesOf(const ClipStream& stream) const {
  std::vector<Bytes> pieces;
  for (const ClipPacket& packet : stream.packets) pieces.push_back(BytesOf(packet));
  return Join(pieces);
}

std::vector<std::string> ClipNames() {
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(VL_MEDIA_DIR)) {
    // The table "h264_aac.mp4.txt" has the stem "h264_aac.mp4", which is the clip's name.
    if (file.path().extension() == ".txt") names.push_back(file.path().stem().string());
  }
  // Directory order is unspecified; sorting gives the tests a stable order.
  std::ranges::sort(names);
  return names;
}

// VL_MEDIA_DIR has to be a string literal, which is joined to "/" at compile time.
std::string ClipPath(const std::string& name) { return VL_MEDIA_DIR "/" + name; }

Clip LoadClip(const std::string& name) {
  Clip clip{.name = name, .path = ClipPath(name), .bytes = Text(ReadFile(ClipPath(name)))};
  std::istringstream table(ReadFile(clip.path + ".txt"));
  for (std::string line; std::getline(table, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "stream") clip.streams.push_back(ParseStream(words));
    if (kind == "packet") ParsePacket(words, clip.streams);
    if (kind == "format")
      clip.played = std::strtod(line.substr(line.find('=') + 1).c_str(), nullptr);
  }
  // Both steps need the complete table: the first looks up the streams, and the second counts back
  // from the last packet.
  TakeEmptyEdits(clip);
  if (clip.IsFragmented()) TakeFragmentDurations(clip);
  return clip;
}

std::string ClipTestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  // GoogleTest accepts only letters, digits and underscores in the names of parameterized tests.
  std::ranges::replace(name, '.', '_');
  return name;
}

}  // namespace test
