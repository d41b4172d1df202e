// Small recordings, one of each kind that takes its own way through the library.
#pragma once

#include <ostream>
#include <vector>

#include "tests/support/fake_host.h"

namespace test {

using StreamSamples = std::vector<std::vector<Bytes>>;  // by stream, then in the order of the file

struct Recording {
  const char* name;
  std::vector<Bytes> parts;  // of one size; more than one make a list
  StreamSamples samples;     // as they are stored; no two are alike

  Path AddTo(FakeHost& host) const;
};

// Plain, fragmented, PCM and listed.
std::vector<Recording> Recordings();

inline std::ostream& operator<<(std::ostream& out, const Recording& recording) {
  return out << recording.name;
}

}  // namespace test
