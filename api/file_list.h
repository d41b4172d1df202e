#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "api/host.h"
#include "api/stream_record.h"
#include "demux/host_block.h"
#include "demux/interfaces.h"

// A name with its terminator, as narrow or wide as the host gave it.
using FileName = std::variant<HostBlock<char>, HostBlock<mp4dmux_wchar>>;

// One media file of an open instance.
struct MP4ListFile {
  struct ReleaseDemuxer {
    void operator()(IMP4Demuxer* engine) const {
      (void)engine->Close();  // it cannot fail
      DeleteDemuxer(&engine);
    }
  };

  std::optional<uint64_t> SizeOnDisk() const;
  std::span<const MP4StreamRecord> Streams() const { return {streams.data(), streamCount}; }
  const MP4StreamRecord* FindStream(uint32_t trackId) const;

  FileName fileName;
  uint64_t fileSize = 0;

  // Its place when all files are laid end to end. That stays when the size is updated.
  uint64_t firstPosition = 0;
  uint64_t lastPosition = 0;

  // The rest is known once the engine has opened the file.
  std::unique_ptr<IMP4Demuxer, ReleaseDemuxer> demuxer;
  uint64_t mediaDataStart = 0;
  uint64_t mediaDataLast = 0;
  double duration = 0;
  uint32_t largestSample = 0;  // as declared or estimated
  HostBlock<MP4StreamRecord> streams;
  size_t streamCount = 0;  // of those in use
};

// The one file that an instance reads, or the parts of a split recording.
struct FileList {
  struct StreamTotal {
    uint64_t sampleCount = 0;
    double duration = 0;
  };

  uint64_t TotalSize() const;
  double TotalDuration() const;

  // Of a stream of the first file, and of the later files that have its track in the same place.
  StreamTotal Total(size_t streamNumber) const;

  HostBlock<MP4ListFile> files;
};

// Finds the names and sizes of the files that `name` stands for; it must have a terminator. The
// list is empty on failure.
template <typename Char>
FileList BuildFileList(const Host& host, std::basic_string_view<Char> name);

// Has the engine open every file, and describes their streams.
bool OpenAllListFiles(const Host& host, FileList& list);
