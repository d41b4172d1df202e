#pragma once

#include <cstdint>

#include "api/file_list.h"
#include "api/host.h"

// Owns a handle on a media file, from whichever back end the host chose: its I/O structure, its
// flat callbacks, or else the system's file descriptors.
class InputFile {
 public:
  explicit InputFile(const Host& owner) : host(owner) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { Close(); }

  // Closes the file that is open first. A refusal by the host is silent.
  bool Open(const FileName& name);
  void Close();
  bool IsOpen() const { return open; }

  bool Seek(uint64_t position);

  // The bytes read, which may be fewer than asked for; 0 at the end, and negative on failure.
  int64_t Read(uint8_t* buffer, uint64_t size);

 private:
  template <typename Char>
  bool OpenByName(const Char* name);

  const Host& host;
  bool open = false;
  int32_t fileHandle = -1;          // a descriptor, or a handle of the flat callbacks
  uint64_t extHandle = 0;           // a handle of the I/O structure
  uint64_t descriptorPosition = 0;  // where the next read of a descriptor starts
};
