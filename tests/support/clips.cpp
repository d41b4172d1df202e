#include "tests/support/clips.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

uint32_t NumberAfter(char separator, const std::string& text) {
  return ToNumber(text.substr(text.find(separator) + 1));
}

ClipStream ParseStream(std::istream& words) {
  std::map<std::string, std::string> values;
  for (std::string word; words >> word;) {
    const size_t equals = word.find('=');
    values[word.substr(0, equals)] = word.substr(equals + 1);
  }
  const Bytes reversedTag = U32(ToNumber(values["codec_tag"]));
  return {.trackId = ToNumber(values["id"]),
          .type = values["codec_type"],
          .codec = values["codec_name"],
          .tag = {reversedTag.rbegin(), reversedTag.rend()},
          .timescale = NumberAfter('/', values["time_base"]),
          .duration = ToNumber(values["duration_ts"]),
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

  ClipStream& stream = streams.at(index);
  packet.duration = stream.duration - packet.dts;
  if (!stream.packets.empty()) stream.packets.back().duration -= packet.duration;
  stream.packets.push_back(packet);
}

}  // namespace

Bytes Clip::BytesOf(const ClipStream& stream) const {
  std::vector<Bytes> pieces;
  for (const ClipPacket& packet : stream.packets) pieces.push_back(BytesOf(packet));
  return Join(pieces);
}

std::vector<std::string> ClipNames() {
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(VL_MEDIA_DIR)) {
    if (file.path().extension() == ".txt") names.push_back(file.path().stem().string());
  }
  std::ranges::sort(names);
  return names;
}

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
  }
  return clip;
}

std::string ClipTestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::ranges::replace(name, '.', '_');
  return name;
}

}  // namespace test
