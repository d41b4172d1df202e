#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "api/file_list.h"
#include "api/input_file.h"

inline constexpr uint32_t kDefaultBufferSize = 0x200000;

struct MP4InputBuffer {
  bool Allocate(const Host& host);

  uint32_t size = 0;  // as the host chose it; `data` is larger where the library may read ahead
  bool keepsSamples = false;  // a parser's, which holds a sample while it is gathered
  HostBlock<uint8_t> data;
  bool needsSeek = false;  // the next refill cannot count on the file's position
};

// Empty on failure. A size of 0 means the default.
HostBlock<MP4InputBuffer> CreateInputBuffer(const Host& host, uint32_t size,
                                            bool keepsSamples = false);

// A read position in the listed files, with the bytes from there on buffered.
class ParserInput {
 public:
  // How far into a file the input reads.
  enum class Extent { kWholeFile, kMediaData };

  ParserInput(const Host& owner, std::span<const MP4ListFile> listed, Extent reach)
      : host(owner), files(listed), extent(reach), file(owner) {}

  // Stands at the start of that file afterwards, with nothing read yet. An input that
  // `keepsSamples` for pushed delivery gets room for them beside its reads.
  bool Open(uint32_t bufferSize, size_t fileIndex, bool keepsSamples = false);

  size_t CurrentFileIndex() const { return currentFile; }
  const MP4ListFile& CurrentFile() const { return files[currentFile]; }
  uint64_t FileOffset() const { return fileOffset; }
  uint64_t ListPosition() const { return CurrentFile().firstPosition + fileOffset; }
  uint32_t BufferSize() const { return buffer->size; }

  std::span<uint8_t> Buffered() const { return {buffer->data.data() + cursor, end - cursor}; }
  void Advance(size_t count) {
    cursor += count;
    fileOffset += count;
  }

  // Reads once, to add to the buffered bytes. It is no failure if there are no more.
  bool Refill() { return RefillUpTo(buffer->data.size()); }

  // Reads stop at that offset of the file, for an owner that knows where the bytes that it needs
  // end: neither a refill nor a new position reads beyond it.
  void ReadNoFurtherThan(uint64_t offset) { readEnd = offset; }

  // Keeps the bytes from `first` on for `holder`, the one holder at a time, when the buffer is
  // refilled: they move to its start then, with the unread ones. Once the cursor has passed `first`
  // the held bytes are those from there to the cursor. Fails, and keeps nothing, if `first` is not
  // buffered. A new position or file lets them go.
  bool Hold(const uint8_t* first, const void* holder);
  bool IsHeldBy(const void* holder) const { return held && heldBy == holder; }
  std::span<uint8_t> Held() const { return {buffer->data.data() + *held, cursor - *held}; }
  void LetGo() { held.reset(); }
  // Whether a refill can keep the held bytes and still make room for `wanted` unread ones.
  bool CanHoldWith(size_t wanted) const {
    return !held || cursor - *held + wanted <= buffer->data.size();
  }
  // Gives up the buffer's block, with the held bytes moved to its start, to a sleep.
  HostBlock<uint8_t> HandOverHeld();
  void SeekBeforeNextRead() { buffer->needsSeek = true; }

  // Clears both flags, then seeks and reads, in another file if need be.
  bool SetPosition(size_t fileIndex, uint64_t offset);

  // Stands at the start of that file afterwards, or else has failed.
  bool SwitchFile(size_t fileIndex);

  // Moves within the current file. Among the buffered bytes, or just after them, it neither reads
  // nor seeks: a refill reads on from where the file stands. Elsewhere it seeks and reads. An input
  // that has failed stays so.
  bool MoveTo(uint64_t offset) {
    if (error) return false;
    const uint64_t place = offset - (fileOffset - cursor);
    if (place > end || end == 0) return SetPosition(currentFile, offset);
    cursor = place;
    fileOffset = offset;
    return true;
  }

  // Asleep, the input holds neither a handle nor a buffer, and must not be used.
  void Sleep();
  bool Wake();
  bool IsAsleep() const { return sleeping; }

  bool error = false;  // stays until the input is positioned
  bool endOfData = false;

 private:
  bool Load();
  uint64_t ReadLimit() const;
  bool RefillUpTo(size_t fill);
  void Release();
  bool Reload();

  const Host& host;
  std::span<const MP4ListFile> files;
  Extent extent;
  InputFile file;
  HostBlock<MP4InputBuffer> buffer;
  size_t currentFile = 0;
  uint64_t fileOffset = 0;  // of the byte at `cursor`; the file stands at that of `end`
  size_t cursor = 0;        // the unread bytes of the buffer
  size_t end = 0;
  uint64_t readEnd = UINT64_MAX;
  std::optional<size_t> held;  // where the held bytes begin
  const void* heldBy = nullptr;
  bool sleeping = false;
  bool sleptOnBytes = false;  // which a wake must find again
};
