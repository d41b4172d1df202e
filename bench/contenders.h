// The two demultiplexers that are compared, behind the same few operations.
#pragma once

#include <cstdint>
#include <string>

#include "vl_demux_mp4.h"

struct AVFormatContext;
struct AVPacket;

// Ends the program: a timing of work that was not done is worth nothing.
void Require(bool condition, const char* what);

// This library, through its public header. A host may give it its own allocator, which is how the
// library serves most hosts: it then gets no huge pages.
class Library {
 public:
  explicit Library(const std::string& path, bool hostAllocator = false);
  Library(const Library&) = delete;
  ~Library() { mp4DemuxFree(instance); }

  stream_info_struct Stream(int32_t number) const;

  // Gives the number of samples delivered.
  uint64_t PushAll(uint32_t bufferSize, bool directCopy);

  // After Pull, Seek moves within that stream and fetches the sample that it arrives at.
  void Pull(int32_t stream);
  void Seek(mp4dmux_seek_info seek);

 private:
  MP4DemuxInstance* instance = nullptr;
  bufstream receiver{};
  int32_t pullParser = 0;
  int32_t pullStream = 0;
};

// libavformat at its fastest: it neither probes the streams nor parses their packets.
class Libavformat {
 public:
  explicit Libavformat(const std::string& path);
  Libavformat(const Libavformat&) = delete;
  ~Libavformat();

  uint64_t ReadAll();

  // Seeks in the first stream and reads a packet of it.
  void Seek(double seconds);

 private:
  AVFormatContext* context = nullptr;
  AVPacket* packet = nullptr;
};

// The limit for any demultiplexer: reading the file, and no more.
void ReadPlainly(const std::string& path);
