#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "api/file_list.h"
#include "api/input_file.h"

inline constexpr uint32_t kDefaultBufferSize = 0x200000;

struct MP4InputBuffer {
  bool Allocate(const Host& host);

  // As chosen for the file when the parser was made; `data` is larger where the library may read
  // ahead, or where the file has grown since. The host's own I/O is never asked for more at once.
  uint32_t size = 0;
  bool keepsSamples = false;  // a parser's, which holds a sample while it is gathered
  HostBlock<uint8_t> data;
  bool needsSeek = false;  // the next refill cannot count on the file's position
};

// Where the pieces of a sample are gathered. The block is kept from sample to sample.
struct SampleBuffer {
  // Fails, with a message, where the block cannot grow.
  bool Append(const Host& host, std::span<const uint8_t> piece);
  std::span<uint8_t> Gathered() const { return {data.data(), fill}; }

  HostBlock<uint8_t> data;
  uint32_t fill = 0;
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
  // The most that can be offered at once. A NAL unit of a file that has grown since its buffer was
  // chosen may need more, and `Widen` makes room for it.
  size_t Capacity() const { return buffer->data.size(); }
  bool Widen(uint64_t wanted);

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

  // A pushed sample can stay where it was read, also one of several pieces that lie there one after
  // another, and is then handed out from there. The input holds the bytes of one sample at a time,
  // from its first piece on, and keeps them when it reads more. They move to the sample's own
  // buffer where they would leave too little room for a read, where the input sleeps, and where a
  // piece of the sample does not follow them. A new position or file lets them go, as the sample's
  // end does.

  // Whether `piece` joins the bytes held for `sample`: the first piece of a sample, if it lies in
  // the buffered bytes and no other sample is held, or the piece at the cursor after its bytes.
  bool Hold(std::span<const uint8_t> piece, bool first, SampleBuffer& sample);
  bool Holds(const SampleBuffer& sample) const { return holder == &sample; }
  // The held bytes up to the end of the last piece, the one at the cursor; they stay in place until
  // the next read, but are no longer held.
  std::span<const uint8_t> EndHold(size_t lastPiece);
  // Moves the held bytes to their sample's buffer. Fails, with a message, where that buffer cannot
  // grow: the sample is then lost, and the input failed.
  bool MoveHeld();
  void LetGo() { holder = nullptr; }
  void LetGo(const SampleBuffer& sample) {
    if (Holds(sample)) LetGo();
  }
  // Room for `wanted` unread bytes beside the held ones, which move to their sample if need be.
  bool MakeRoom(uint64_t wanted);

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

  // Asleep, the input holds neither a handle nor a buffer, and must not be used. A sleep must not
  // fail: where the held bytes can get no buffer of their size, the input's block goes with them.
  void Sleep();
  bool Wake();
  bool IsAsleep() const { return sleeping; }

  bool error = false;  // stays until the input is positioned
  bool endOfData = false;

 private:
  bool Load();
  uint64_t ReadLimit() const;
  // A read keeps the bytes from there to `end`: the held ones, else those not yet read. It moves
  // them to the start of the block first, and counts the offsets from there.
  size_t KeptFrom() const { return holder != nullptr ? heldFrom : cursor; }
  void MoveKeptToStart();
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
  SampleBuffer* holder = nullptr;  // of the held bytes, which begin at `heldFrom`
  size_t heldFrom = 0;
  uint64_t readEnd = UINT64_MAX;
  bool sleeping = false;
  bool sleptOnBytes = false;  // which a wake must find again
};
