#include "api/mzl_list.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>

#include "api/platform/files.h"

namespace {

template <typename Char>
using Text = std::basic_string<Char>;

struct CloseStream {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The next character, or EOF.
template <typename Char>
int ReadCharacter(std::FILE* file);

// Narrow text is read as in Windows' text mode: CR LF is one line feed, and Ctrl-Z ends the file.
template <>
int ReadCharacter<char>(std::FILE* file) {
  constexpr int kControlZ = 0x1A;
  const int c = std::getc(file);
  if (c == kControlZ) {
    std::ungetc(c, file);
    return EOF;
  }
  if (c != '\r') return c;
  const int next = std::getc(file);
  if (next == '\n') return next;
  std::ungetc(next, file);
  return c;
}

template <>
int ReadCharacter<mp4dmux_wchar>(std::FILE* file) {
  const int low = std::getc(file);
  const int high = std::getc(file);
  return low == EOF || high == EOF ? EOF : high << 8 | low;
}

// A line with its line end, up to any NUL in it. What is too long for one line makes the next.
template <typename Char>
std::optional<Text<Char>> ReadLine(std::FILE* file) {
  Text<Char> line;
  while (line.size() < kMaxNameLength && !line.ends_with('\n')) {
    const int c = ReadCharacter<Char>(file);
    if (c == EOF) break;
    line += static_cast<Char>(c);
  }
  if (line.empty()) return std::nullopt;
  return Text<Char>(line.c_str());
}

template <typename Char>
bool IsHeader(const Text<Char>& line) {
  constexpr std::string_view kMagic = "XMP4";
  return std::ranges::equal(line.substr(0, kMagic.size()), kMagic);
}

// Up to and including the last backslash, or else the last slash.
template <typename Char>
std::basic_string_view<Char> FolderOf(std::basic_string_view<Char> name) {
  const size_t backslash = name.rfind('\\');
  return name.substr(0, (backslash != name.npos ? backslash : name.rfind('/')) + 1);
}

template <typename To, typename From>
Text<To> Convert(const Text<From>& text) {
  if constexpr (std::is_same_v<To, From>) {
    return text;
  } else if constexpr (std::is_same_v<To, char>) {
    return platform::ToNarrow(text.c_str());
  } else {
    return platform::ToWide(text.c_str());
  }
}

// Reads the lines after the header, which are in `ListChar`s.
template <typename ListChar, typename Char>
bool ReadMzlEntries(const Host& host, std::FILE* file, std::basic_string_view<Char> folder,
                    std::vector<Text<Char>>& names) {
  while (const std::optional<Text<ListChar>> line = ReadLine<ListChar>(file)) {
    // A line that begins with NUL keeps nothing, not even its line end, so no name can be made of
    // it, whether it comes first or later.
    if (line->empty()) return host.Fail("Invalid MZL file");
    if (names.empty() && !FolderOf<ListChar>(*line).empty()) folder = {};

    names.push_back(Text<Char>(folder) + Convert<Char>(line->substr(0, line->rfind(';'))));
    if (names.back().size() > kMaxNameLength) return host.Fail("Unable to handle filename length");
  }
  return std::ferror(file) == 0 || host.Fail("Invalid MZL file");
}

template <typename Char>
bool ReadList(const Host& host, std::basic_string_view<Char> listName,
              std::vector<Text<Char>>& names) {
  const std::unique_ptr<std::FILE, CloseStream> stream(platform::OpenStream(listName.data()));
  if (!stream) return host.Fail("MZL file not found");
  std::FILE* const file = stream.get();

  const auto narrowHeader = ReadLine<char>(file);
  if (!narrowHeader) return host.Fail("Invalid MZL file");
  if (IsHeader(*narrowHeader)) return ReadMzlEntries<char>(host, file, FolderOf(listName), names);

  std::rewind(file);
  const auto wideHeader = ReadLine<mp4dmux_wchar>(file);
  if (!wideHeader) return host.Fail("Invalid MZL file");
  return IsHeader(*wideHeader) &&
         ReadMzlEntries<mp4dmux_wchar>(host, file, FolderOf(listName), names);
}

}  // namespace

template <typename Char>
std::vector<Text<Char>> ReadMzlFileList(const Host& host, std::basic_string_view<Char> listName) {
  std::vector<Text<Char>> names;
  if (!ReadList(host, listName, names)) names.clear();
  return names;
}

template std::vector<std::string> ReadMzlFileList(const Host&, std::string_view);
template std::vector<platform::WideString> ReadMzlFileList(const Host&,
                                                           std::basic_string_view<mp4dmux_wchar>);
