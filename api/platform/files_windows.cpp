/*
 * Does the file work with the Windows C runtime, where narrow names are in the ANSI code page.
 * Names go to the runtime call of their own width, so no conversion is needed to open or measure a
 * file.
 */
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include "api/platform/files.h"

namespace platform {
namespace {

// Without _O_BINARY the runtime would turn CR LF into LF and take Ctrl-Z for the end of the file.
constexpr int kOpenFlags = _O_RDONLY | _O_BINARY | _O_SEQUENTIAL;

// `convert` is asked for the length first, which counts the terminator.
template <typename String>
String Converted(auto convert) {
  // For "ab" the first call returns 3. The third unit receives the terminator, which pop_back
  // removes again. A failure of either call gives an empty text.
  String text(static_cast<size_t>(convert(nullptr, 0)), 0);
  if (text.empty() || convert(text.data(), static_cast<int>(text.size())) == 0) return {};
  text.pop_back();
  return text;
}

std::optional<uint64_t> SizeFrom(auto getStatus, const auto* name) {
  struct _stat64 status = {};
  if (getStatus(name, &status) != 0) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

}  // namespace

std::string ToNarrow(const mp4dmux_wchar* text) {
  return Converted<std::string>([text](char* out, int room) {
    return WideCharToMultiByte(CP_ACP, 0, text, -1, out, room, nullptr, nullptr);
  });
}

WideString ToWide(const char* text) {
  return Converted<WideString>([text](wchar_t* out, int room) {
    return MultiByteToWideChar(CP_ACP, 0, text, -1, out, room);
  });
}

std::optional<uint64_t> FileSize(const char* name) { return SizeFrom(_stat64, name); }
std::optional<uint64_t> FileSize(const mp4dmux_wchar* name) { return SizeFrom(_wstat64, name); }

std::FILE* OpenStream(const char* name) { return std::fopen(name, "rb"); }
std::FILE* OpenStream(const mp4dmux_wchar* name) { return _wfopen(name, L"rb"); }

int OpenDescriptor(const char* name) { return _sopen(name, kOpenFlags, _SH_DENYNO); }
int OpenDescriptor(const mp4dmux_wchar* name) { return _wsopen(name, kOpenFlags, _SH_DENYNO); }

int32_t ReadDescriptorAt(int descriptor, void* buffer, uint32_t size, uint64_t position) {
  const auto offset = static_cast<int64_t>(position);
  // The seek and the read are separate steps on one shared file position, so reads of the same
  // descriptor must not overlap.
  if (offset < 0 || _lseeki64(descriptor, offset, SEEK_SET) != offset) return -1;
  return _read(descriptor, buffer, size);
}

void CloseDescriptor(int descriptor) { _close(descriptor); }

}  // namespace platform
