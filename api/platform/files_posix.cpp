/*
 * Does the file work with POSIX calls and takes narrow names to be UTF-8. Wide names are converted
 * first and then go through the narrow overloads. Both conversions decode one character with Take
 * and encode it again, so malformed text yields U+FFFD instead of an error.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>

#include "api/platform/files.h"

// ReadDescriptorAt casts 64-bit positions to this type, and a narrower one would cut off those
// beyond 2 GiB.
static_assert(sizeof(off_t) == 8);

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kFirstPaired = 0x10000;
constexpr char32_t kLastCharacter = 0x10FFFF;

// Clearing the low 11 bits maps the whole range 0xD800 to 0xDFFF, high and low surrogates alike,
// to 0xD800.
bool IsSurrogate(char32_t c) { return (c & ~0x7FFU) == kHighSurrogates; }
bool IsLowSurrogate(char32_t c) { return (c & ~0x3FFU) == kLowSurrogates; }

// The bytes that follow the first in a character's UTF-8 form (RFC 3629).
int ContinuationCount(char32_t c) { return (c >= 0x80) + (c >= 0x800) + (c >= kFirstPaired); }

// Both take one character from a text, and never pass its terminator.
char32_t Take(const char16_t*& text) {
  const char32_t unit = *text++;
  if (!IsSurrogate(unit)) return unit;
  // The unit after a lone high surrogate is not consumed. It may be the terminator, which the
  // caller's loop has yet to see.
  if (IsLowSurrogate(unit) || !IsLowSurrogate(*text)) return kReplacement;
  // For 0xD83D 0xDE00 this is 0x10000 + 0xF400 + 0x200, which is U+1F600.
  return kFirstPaired + ((unit - kHighSurrogates) << 10) + (*text++ - kLowSurrogates);
}

char32_t Take(const char*& text) {
  const auto first = static_cast<uint8_t>(*text++);
  // The leading one bits give the length: 0xE2 starts three bytes, while a stray 0x80 has a single
  // one and is refused.
  const int length = std::countl_one(first);
  if (length == 0) return first;
  if (length == 1 || length > 4) return kReplacement;

  char32_t c = first & (0x7FU >> length);
  for (int i = 1; i < length; ++i) {
    // The terminator is no continuation byte either, so a character cut short ends here.
    if ((*text & 0xC0) != 0x80) return kReplacement;
    c = c << 6 | (static_cast<uint8_t>(*text++) & 0x3FU);
  }
  // The count refuses overlong forms: 0xC0 0x80 decodes to 0, which needs no continuation byte but
  // came with one.
  const bool valid = ContinuationCount(c) == length - 1 && !IsSurrogate(c) && c <= kLastCharacter;
  return valid ? c : kReplacement;
}

}  // namespace

std::string ToNarrow(const mp4dmux_wchar* text) {
  constexpr char32_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
  std::string narrow;
  while (*text != 0) {
    const char32_t c = Take(text);
    int following = ContinuationCount(c);
    // U+20AC has two following bytes and becomes 0xE2, 0x82, 0xAC.
    narrow += static_cast<char>(kLeadMarks[following] | c >> 6 * following);
    while (following-- > 0) narrow += static_cast<char>(0x80 | (c >> 6 * following & 0x3F));
  }
  return narrow;
}

WideString ToWide(const char* text) {
  WideString wide;
  while (*text != 0) {
    const char32_t c = Take(text);
    if (c < kFirstPaired) {
      wide += static_cast<char16_t>(c);
    } else {
      wide += static_cast<char16_t>(kHighSurrogates + ((c - kFirstPaired) >> 10));
      // The low ten bits of 0x10000 are zero, so this half needs no subtraction.
      wide += static_cast<char16_t>(kLowSurrogates + (c & 0x3FF));
    }
  }
  return wide;
}

std::optional<uint64_t> FileSize(const char* name) {
  struct stat status = {};
  if (stat(name, &status) != 0) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

std::FILE* OpenStream(const char* name) { return std::fopen(name, "rbe"); }
int OpenDescriptor(const char* name) { return open(name, O_RDONLY | O_CLOEXEC); }

std::optional<uint64_t> FileSize(const mp4dmux_wchar* name) {
  return FileSize(ToNarrow(name).c_str());
}
std::FILE* OpenStream(const mp4dmux_wchar* name) { return OpenStream(ToNarrow(name).c_str()); }
int OpenDescriptor(const mp4dmux_wchar* name) { return OpenDescriptor(ToNarrow(name).c_str()); }

// One call, where a seek and a read would be two.
int32_t ReadDescriptorAt(int descriptor, void* buffer, uint32_t size, uint64_t position) {
  const auto offset = static_cast<off_t>(position);
  // A position above the signed range turns negative in the cast.
  if (offset < 0) return -1;
  ssize_t count = 0;
  do {
    count = pread(descriptor, buffer, size, offset);
  } while (count < 0 && errno == EINTR);
  return static_cast<int32_t>(count);
}

void CloseDescriptor(int descriptor) { close(descriptor); }

}  // namespace platform
