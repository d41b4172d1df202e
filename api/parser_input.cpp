#include "api/parser_input.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "spl/saturate.h"

namespace {

// Replaces `block` by one of `size` bytes from the host that begins with its first `kept` bytes.
// Where the host refuses, the block stays as it is.
bool Regrow(const Host& host, HostBlock<uint8_t>& block, size_t size, size_t kept) {
  HostBlock<uint8_t> larger(host.callbacks, size);
  if (!larger) return false;
  std::copy_n(block.data(), kept, larger.data());
  block = std::move(larger);
  return true;
}

}  // namespace

// A buffer that barely holds one offer to the engine would be refilled for every few samples, and
// one that barely holds the largest sample would move much of each sample that it keeps while the
// sample is gathered. The host's own callbacks are never asked for more than the size it chose, but
// plain files can be.
bool MP4InputBuffer::Allocate(const Host& host) {
  constexpr uint64_t kReadAheadSize = 256 * 1024;
  const uint64_t readAhead = std::max(uint64_t{size} * (keepsSamples ? 2 : 1), kReadAheadSize);
  data = {host.callbacks, host.UsesExternalIo() ? size : static_cast<size_t>(readAhead)};
  return data || host.Fail("Unable to allocate %u bytes for file buffer", unsigned{size});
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
  LetGo();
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
  LetGo();
  return file.Seek(fileOffset) && RefillUpTo(buffer->size);
}

uint64_t ParserInput::ReadLimit() const {
  const uint64_t extentEnd = extent == Extent::kWholeFile
                                 ? CurrentFile().fileSize
                                 : SPL::SaturatingAdd(CurrentFile().mediaDataLast, 1);
  return std::min(extentEnd, readEnd);
}

bool ParserInput::Widen(uint64_t wanted) {
  const uint64_t capacity = std::min<uint64_t>(std::max(wanted, 2 * Capacity()), UINT32_MAX);
  MoveKeptToStart();  // as a refill would, so that they alone go to the wider block
  if (wanted > capacity || !Regrow(host, buffer->data, capacity, end)) {
    return host.Fail("Unable to allocate %u bytes for file buffer",
                     static_cast<unsigned>(capacity));
  }
  return true;
}

bool SampleBuffer::Append(const Host& host, std::span<const uint8_t> piece) {
  const uint64_t needed = fill + piece.size();
  if (needed > data.size() || !data) {
    const uint64_t capacity = std::max<uint64_t>({needed, 2 * data.size(), 1});
    if (needed > UINT32_MAX || !Regrow(host, data, capacity, fill)) {
      return host.Fail("Unable to allocate %llu bytes for a sample buffer",
                       static_cast<unsigned long long>(capacity));
    }
  }
  std::copy_n(piece.data(), piece.size(), data.data() + fill);
  fill = static_cast<uint32_t>(needed);
  return true;
}

bool ParserInput::Hold(std::span<const uint8_t> piece, bool first, SampleBuffer& sample) {
  const std::span<const uint8_t> buffered = Buffered();
  if (!first) return Holds(sample) && piece.data() == buffered.data();
  const std::less<const uint8_t*> before;
  if (holder != nullptr || before(piece.data(), buffered.data()) ||
      !before(piece.data(), buffered.data() + buffered.size())) {
    return false;
  }
  holder = &sample;
  heldFrom = static_cast<size_t>(piece.data() - buffer->data.data());
  return true;
}

std::span<const uint8_t> ParserInput::EndHold(size_t lastPiece) {
  LetGo();
  return {buffer->data.data() + heldFrom, cursor - heldFrom + lastPiece};
}

bool ParserInput::MoveHeld() {
  SampleBuffer& sample = *std::exchange(holder, nullptr);
  error = !sample.Append(host, {buffer->data.data() + heldFrom, cursor - heldFrom});
  return !error;
}

bool ParserInput::MakeRoom(uint64_t wanted) {
  return holder == nullptr || cursor - heldFrom + wanted <= Capacity() || MoveHeld();
}

void ParserInput::MoveKeptToStart() {
  const size_t first = KeptFrom();
  if (first == 0) return;
  uint8_t* const data = buffer->data.data();
  std::memmove(data, data + first, end - first);
  cursor -= first;
  end -= first;
  heldFrom = 0;
}

bool ParserInput::RefillUpTo(size_t fill) {
  const size_t keep = end - KeptFrom();
  const uint64_t position = fileOffset + (end - cursor);
  const uint64_t limit = ReadLimit();
  if (position >= limit || keep >= fill) return true;

  MoveKeptToStart();
  uint8_t* const data = buffer->data.data();
  const bool placed = !std::exchange(buffer->needsSeek, false) || file.Seek(position);
  const uint64_t most = host.UsesExternalIo() ? buffer->size : UINT64_MAX;  // at once
  const uint64_t wanted = std::min({uint64_t{fill - keep}, limit - position, most});
  const int64_t count = placed ? file.Read(data + keep, wanted) : -1;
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
  if (holder != nullptr) {
    SampleBuffer& sample = *holder;
    const std::span<uint8_t> held(buffer->data.data() + heldFrom, cursor - heldFrom);
    if (sample.data.size() < held.size()) Regrow(host, sample.data, held.size(), 0);
    if (sample.data.size() < held.size()) {
      std::memmove(buffer->data.data(), held.data(), held.size());
      sample.data = std::move(buffer->data);
    } else {
      std::copy_n(held.data(), held.size(), sample.data.data());
    }
    sample.fill = static_cast<uint32_t>(held.size());
  }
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
  LetGo();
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
