#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>

// The result of an operation below the exported interface; it never reaches the host. Negative
// values are failures.
// clang-format off
enum [[nodiscard]] Status : int32_t {
  MP4_STATUS_OK = 0,
  MP4_STATUS_DELIVERY_FAILED = 10,  // positive, but the push that meets it fails
  MP4_STATUS_END_OF_DATA = 30,      // fewer bytes remain than were asked for; not a failure
  MP4_STATUS_FAILED = -1,
  MP4_STATUS_INVALID_DATA = -25,
  MP4_STATUS_UNSUPPORTED = -26,
  MP4_STATUS_NOT_FOUND = -27,
  MP4_STATUS_UNSUPPORTED_OPERATION = -28,
  MP4_STATUS_NO_MEMORY = -29,
  MP4_STATUS_INVALID_ARGUMENT = -30,
  MP4_STATUS_WRITE_SIZE_MISMATCH = -59,
  MP4_STATUS_BOX_OVERRUN = -60,
  MP4_STATUS_IO_ERROR = -90,
};
// clang-format on

// Runs an operation that allocates, and turns an exhausted heap or container limit into a status.
template <typename Operation>
Status GuardAllocation(Operation&& operation) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return MP4_STATUS_NO_MEMORY;
  } catch (const std::length_error&) {
    return MP4_STATUS_NO_MEMORY;
  }
}
