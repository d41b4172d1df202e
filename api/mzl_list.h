// MZL lists name the parts of a split recording:
//
//   XMP4
//   first.mp4;
//   second.mp4;
//
// The text is narrow, or UTF-16 little-endian without a byte-order mark. A name is its line up to
// the last ';'. Names are relative to the list's folder, unless the first has a folder of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/host.h"

// The most characters of a file's name, and of a line of a list.
inline constexpr size_t kMaxNameLength = 32767;

// The listed names, as wide as `listName`, which must have a terminator; none on failure. It may
// throw for lack of memory.
template <typename Char>
std::vector<std::basic_string<Char>> ReadMzlFileList(const Host& host,
                                                     std::basic_string_view<Char> listName);
