// What the library needs from the operating system: reading files by narrow and by wide name.
// Whatever takes or gives a converted name may throw for lack of memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "api/include/vl_demux_mp4.h"

namespace platform {

using WideString = std::basic_string<mp4dmux_wchar>;

// Between UTF-16 and the encoding of narrow names. What has no equivalent gets a substitute.
std::string ToNarrow(const mp4dmux_wchar* text);
WideString ToWide(const char* text);

std::optional<uint64_t> FileSize(const char* name);
std::optional<uint64_t> FileSize(const mp4dmux_wchar* name);

// A buffered binary stream for reading, or null.
std::FILE* OpenStream(const char* name);
std::FILE* OpenStream(const mp4dmux_wchar* name);

// Unbuffered reading, which leaves others free to write the file. Negative results are failures.
// A read starts at `position`, wherever an earlier one left off.
int OpenDescriptor(const char* name);
int OpenDescriptor(const mp4dmux_wchar* name);
int32_t ReadDescriptorAt(int descriptor, void* buffer, uint32_t size, uint64_t position);
void CloseDescriptor(int descriptor);

}  // namespace platform
