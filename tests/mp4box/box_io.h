// Reading a box from bytes and writing one into bytes, for the tests of the box library.
#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "mp4box/base_atom.h"
#include "mp4box/container_atom.h"
#include "tests/support/bytes.h"
#include "tests/support/memory_reader.h"

namespace test {

template <typename Atom>
struct ReadResult {
  Atom* operator->() const { return box.get(); }
  Atom& operator*() const { return *box; }

  std::unique_ptr<Atom> box;
  Status status = MP4_STATUS_OK;
  uint64_t position = 0;  // where the stream stood afterwards
};

// Reads the first box of `bytes`, header and body, as an Atom.
template <typename Atom>
ReadResult<Atom> ReadAs(const Bytes& bytes, uint64_t fileSize = 0) {
  MemoryReader reader(bytes, fileSize);
  CMP4BaseStream stream;
  CMP4BaseAtom header;
  EXPECT_EQ(stream.OpenReader(&reader), MP4_STATUS_OK);
  EXPECT_EQ(header.Read(&stream), MP4_STATUS_OK);
  auto box = std::make_unique<Atom>(header);
  const Status status = box->Read(&stream);
  return {std::move(box), status, stream.GetPosition()};
}

inline std::vector<std::string> ChildTypes(const CMP4BaseContainerAtom& container) {
  std::vector<std::string> types;
  for (const auto& child : container.childList) {
    char text[5];
    CMP4BaseAtom::FourCCToText(child->GetType(), text);
    types.emplace_back(text);
  }
  return types;
}

struct WriteResult {
  Status status;
  Bytes bytes;
};

inline WriteResult TryWrite(CMP4BaseAtom& box, uint64_t room = 1 << 16) {
  CMP4BaseStream stream;
  EXPECT_EQ(stream.CreateWriteBuffer(room), MP4_STATUS_OK);
  const Status status = box.Write(&stream);
  return {status, Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBytesWritten())};
}

// The bytes of a box that is expected to write well, and to fail when it lacks room for its last.
inline Bytes Written(CMP4BaseAtom& box, uint64_t room = 1 << 16) {
  const WriteResult result = TryWrite(box, room);
  EXPECT_EQ(result.status, MP4_STATUS_OK);
  EXPECT_EQ(box.GetSize(), result.bytes.size());
  if (!result.bytes.empty()) {
    EXPECT_EQ(TryWrite(box, result.bytes.size() - 1).status, MP4_STATUS_IO_ERROR);
  }
  return result.bytes;
}

// Puts settings in force for as long as it lives.
class ScopedSettings {
 public:
  explicit ScopedSettings(const MP4AtomSettings& settings) { CMP4BaseAtom::SetSettings(&settings); }
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;
  ~ScopedSettings() { CMP4BaseAtom::SetSettings(&before); }

 private:
  MP4AtomSettings before = CMP4BaseAtom::GetSettings();
};

}  // namespace test
