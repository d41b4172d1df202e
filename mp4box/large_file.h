#pragma once

#include <cstdint>
#include <cstdio>

// Seeking and telling with 64-bit offsets, which standard C lacks where long has 32 bits.
#ifdef _WIN32
inline bool SeekFile(std::FILE* file, int64_t offset, int origin) {
  return _fseeki64(file, offset, origin) == 0;
}
inline int64_t TellFile(std::FILE* file) { return _ftelli64(file); }
#else
inline bool SeekFile(std::FILE* file, int64_t offset, int origin) {
  return fseeko(file, offset, origin) == 0;
}
inline int64_t TellFile(std::FILE* file) { return ftello(file); }
#endif
