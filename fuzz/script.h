#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzz {

// An input of the library target is a media file followed by this many bytes of script, which
// choose the host's settings and its calls. A script of zeros is an ordinary host.
inline constexpr size_t kScriptSize = 64;

class Script {
 public:
  explicit Script(std::span<const uint8_t> bytes) : rest(bytes) {}

  bool HasEnded() const { return rest.empty(); }

  // 0 after the end.
  uint8_t Byte() {
    if (rest.empty()) return 0;
    const uint8_t byte = rest.front();
    rest = rest.subspan(1);
    return byte;
  }

  template <typename T, size_t kCount>
  T OneOf(const T (&choices)[kCount]) {
    return choices[Byte() % kCount];
  }

 private:
  std::span<const uint8_t> rest;
};

}  // namespace fuzz
