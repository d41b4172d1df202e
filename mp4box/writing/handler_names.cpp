#include <algorithm>
#include <string_view>

#include "mp4box/headers/handler_atom.h"

namespace {

constexpr FourCC kVideoCodecs[] = {"avc "_4cc, "ai5p"_4cc, "h263"_4cc, "h264"_4cc,
                                   "jp2c"_4cc, "mp4 "_4cc, "mpg2"_4cc};
constexpr FourCC kSoundCodecs[] = {"aac "_4cc, "ac-3"_4cc, "amr "_4cc, "dtsc"_4cc,
                                   "dtse"_4cc, "dtsh"_4cc, "dtsl"_4cc, "ec-3"_4cc,
                                   "mp3 "_4cc, "sowt"_4cc, "twos"_4cc};

// The settings choose among three styles of name.
enum Style : uint8_t {
  kStandard = 1,
  kQuickTime = 2,
  kShort = 4,
  kAnyStyle = kStandard | kQuickTime | kShort,
};

Style StyleOf(const MP4AtomSettings& settings) {
  if (settings.layoutOption3 != 0 || settings.layoutOption6 != 0) return kShort;
  return settings.layoutOption7 != 0 ? kQuickTime : kStandard;
}

// A name that belongs to the QuickTime style alone has a length byte in place of a terminator.
struct HandlerName {
  FourCC handlerType;
  Style style;
  std::string_view text;
};

// clang-format off
constexpr HandlerName kHandlerNames[] = {
    {"alis"_4cc, kAnyStyle,  "Alias Data Handler"},
    {"subt"_4cc, kAnyStyle,  ""},
    {"tmcd"_4cc, kAnyStyle,  "Velmora Time Code Media Handler"},
    {"vide"_4cc, kStandard,  "Velmora MP4 Video Media Handler"},
    {"vide"_4cc, kQuickTime, "Velmora Video Media Handler"},
    {"vide"_4cc, kShort,     "Video Media Handler"},
    {"soun"_4cc, kStandard,  "Velmora MP4 Sound Media Handler"},
    {"soun"_4cc, kQuickTime, "Velmora MP4 Sound Media Handler"},
    {"soun"_4cc, kShort,     "Sound Media Handler"},
    {"sdsm"_4cc, kStandard,  "Velmora MP4 BIFS Handler"},
    {"sdsm"_4cc, kQuickTime, "Velmora MP4 BIFS Handler"},
    {"sdsm"_4cc, kShort,     "BIFS Media Handler"},
    {"odsm"_4cc, kStandard,  "Velmora MP4 OD Handler"},
    {"odsm"_4cc, kQuickTime, "Velmora MP4 OD Handler"},
    {"odsm"_4cc, kShort,     "OD Media Handler"},
    {"meta"_4cc, kShort,     "NRT Metadata Handler"},
};
// clang-format on

// By variant.
constexpr std::string_view kUltraVioletNames[] = {"Required Metadata", "Optional Metadata"};

// 0 when the codec has none.
FourCC HandlerTypeOf(FourCC codec, Style style) {
  if (std::ranges::count(kVideoCodecs, codec) != 0) return "vide"_4cc;
  if (std::ranges::count(kSoundCodecs, codec) != 0) return "soun"_4cc;
  switch (codec) {
    case "alis"_4cc:
    case "subt"_4cc:
    case "tmcd"_4cc:
    case "sdsm"_4cc:
    case "odsm"_4cc: return codec;
    case "bifs"_4cc: return style == kShort ? "sdsm"_4cc : 0;
    case "meta"_4cc: return style == kShort ? codec : 0;
    case "cfmd"_4cc: return style != kShort ? codec : 0;
    default: return 0;
  }
}

Status StoreName(std::vector<uint8_t>& name, std::string_view text, bool lengthPrefixed) {
  name.clear();
  return GuardAllocation([&] {
    name.resize(text.size() + 1);
    if (lengthPrefixed) name.front() = static_cast<uint8_t>(text.size());
    std::ranges::copy(text, name.begin() + (lengthPrefixed ? 1 : 0));
    return MP4_STATUS_OK;
  });
}

}  // namespace

Status CMP4HandlerReferenceAtom::SetHandler(FourCC codec, uint32_t variant) {
  const Style style = StyleOf(GetSettings());
  const FourCC handler = HandlerTypeOf(codec, style);
  if (handler == 0) return MP4_STATUS_OK;
  handlerType = handler;

  if (handler == "cfmd"_4cc && variant < std::size(kUltraVioletNames)) {
    return StoreName(name, kUltraVioletNames[variant], /*lengthPrefixed=*/false);
  }
  for (const HandlerName& row : kHandlerNames) {
    if (row.handlerType == handler && (row.style & style) != 0) {
      return StoreName(name, row.text, /*lengthPrefixed=*/row.style == kQuickTime);
    }
  }
  return MP4_STATUS_OK;
}
