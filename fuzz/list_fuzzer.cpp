// The list reader: the input is an MZL list, opened by a narrow and by a wide name. The first few
// names that it gives lead to a small movie.

#include "fuzz/require.h"
#include "fuzz/strict_host.h"
#include "tests/support/movie_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzz;
  static const ListFile list;
  static const test::Bytes movie =
      test::Movie({{.handler = "soun", .samples = test::Samples(1, 4)}}).bytes;
  list.Write({data, size});

  int32_t results[2] = {};
  for (const bool wide : {false, true}) {
    const StrictHost host(movie, {.openBufferSize = 1024, .maxOpens = 4});
    results[wide] = wide ? mp4DemuxOpenW(host.instance, nullptr, list.wideName.c_str())
                         : mp4DemuxOpen(host.instance, nullptr, list.name.c_str());
    file_info_struct info;
    Require(mp4DemuxGetFileInfo(host.instance, &info) == results[wide],
            "a list is open if and only if the open succeeded");
  }
  // The limit on names counts units, of which a character takes up to three times as many.
  Require(results[0] == results[1] || size > 10000, "the width of the name makes no difference");
  return 0;
}
