#include "api/parser_input.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "spl/saturate.h"

// A buffer that barely holds one offer to the engine would be refilled for every few samples, and
// one that barely holds the largest sample would move much of each sample that it keeps while the
// sample is gathered. The host's own callbacks are never asked for more than the size it chose, but
// plain files can be.
bool MP4InputBuffer::Allocate(const Host& host) {
  constexpr uint64_t kReadAheadSize = 256 * 1024;
  const uint64_t readAhead = std::max(uint64_t{size} * (keepsSamples ? 2 : 1), kReadAheadSize);
  data = {host.callbacks, host.UsesExternalIo() ? size : static_cast<size_t>(readAhead)};
  return data || host.Fail("Unable to allocate %d bytes for file buffer", static_cast<int>(size));
}

HostBlock<MP4InputBuffer> CreateInputBuffer(const Host& host, uint32_t size, bool keepsSamples) {
  auto buffer = HostBlock<MP4InputBuffer>::Make(host.callbacks);
  if (!buffer) {
    host.Fail("Unable to allocate %d bytes for parser buffer", int{sizeof(MP4InputBuffer)});
    return {};
  }
  buffer->size = size != 0 ? size : kDefaultBufferSize;
  buffer->keepsSamples = keepsSamples;
  if (!buffer->Allocate(host)) return {};
  return buffer;
}

bool ParserInput::Open(uint32_t bufferSize, size_t fileIndex, bool keepsSamples) {
  buffer = CreateInputBuffer(host, bufferSize, keepsSamples);
  if (!buffer) return host.Fail("Unable to create a bitstream buffer");
  return SwitchFile(fileIndex);
}

bool ParserInput::SwitchFile(size_t fileIndex) {
  error = true;
  if (!file.Open(files[fileIndex].fileName)) return false;
  currentFile = fileIndex;
  fileOffset = cursor = end = 0;
  held.reset();
  error = false;
  return true;
}

bool ParserInput::SetPosition(size_t fileIndex, uint64_t offset) {
  endOfData = false;
  const MP4ListFile& target = files[fileIndex];
  // The very end of a part is a place only for an empty sample that ends its media data.
  const uint64_t size = target.lastPosition - target.firstPosition + 1;
  if (files.size() > 1 && (offset > size || (offset == size && offset <= target.mediaDataLast))) {
    error = true;
    return host.Fail("Unable to find position in file list");
  }
  if ((fileIndex != currentFile || !file.IsOpen()) && !SwitchFile(fileIndex)) return false;
  fileOffset = offset;
  error = true;  // also if a callback throws
  if (!Load()) return false;
  error = false;
  return true;
}

// Starts the buffer afresh at `fileOffset`. A host that jumps may well jump again, so that reading
// ahead waits for the next refill.
bool ParserInput::Load() {
  cursor = end = 0;
  held.reset();
  return file.Seek(fileOffset) && RefillUpTo(buffer->size);
}

uint64_t ParserInput::ReadLimit() const {
  const uint64_t extentEnd = extent == Extent::kWholeFile
                                 ? CurrentFile().fileSize
                                 : SPL::SaturatingAdd(CurrentFile().mediaDataLast, 1);
  return std::min(extentEnd, readEnd);
}

bool ParserInput::Hold(const uint8_t* first, const void* holder) {
  const std::span<const uint8_t> buffered = Buffered();
  const std::less<const uint8_t*> before;
  if (before(first, buffered.data()) || !before(first, buffered.data() + buffered.size())) {
    held.reset();
    return false;
  }
  held = static_cast<size_t>(first - buffer->data.data());
  heldBy = holder;
  return true;
}

HostBlock<uint8_t> ParserInput::HandOverHeld() {
  const std::span<uint8_t> bytes = Held();
  std::memmove(buffer->data.data(), bytes.data(), bytes.size());
  held.reset();
  return std::move(buffer->data);
}

bool ParserInput::RefillUpTo(size_t fill) {
  const size_t first = held.value_or(cursor);  // the bytes from there on stay
  const size_t keep = end - first;
  const uint64_t position = fileOffset + (end - cursor);
  const uint64_t limit = ReadLimit();
  if (position >= limit || keep >= fill) return true;

  uint8_t* const data = buffer->data.data();
  if (first != 0) std::memmove(data, data + first, keep);
  cursor -= first;
  if (held) held = 0;
  end = keep;

  const bool placed = !std::exchange(buffer->needsSeek, false) || file.Seek(position);
  const int64_t count =
      placed ? file.Read(data + keep, std::min<uint64_t>(fill - keep, limit - position)) : -1;
  if (count < 0) {
    error = true;
    return false;
  }
  end += static_cast<size_t>(count);
  return true;
}

void ParserInput::Sleep() {
  if (std::exchange(sleeping, true)) return;
  sleptOnBytes = cursor != end;
  Release();
}

bool ParserInput::Wake() {
  if (!sleeping) return true;
  if (!file.Open(CurrentFile().fileName)) return false;
  if (!buffer->Allocate(host) || !Reload()) {
    Release();
    return false;
  }
  sleeping = false;
  return true;
}

void ParserInput::Release() {
  file.Close();
  buffer->data = {};
  cursor = end = 0;
  held.reset();
}

// Brings a file that has just been opened again to the read position.
bool ParserInput::Reload() {
  // With nothing left to read, the input is positioned before its file is used again.
  if (error || endOfData || fileOffset >= ReadLimit()) return true;
  if (fileOffset == 0 && !sleptOnBytes) return true;

  const bool loaded = Load();
  error = false;  // it is the wake that fails, and the host may try that again
  return loaded && (end != 0 || !sleptOnBytes);
}
