#pragma once

#include <ctime>

// std::localtime, without the buffer that it shares between threads.
#ifdef _WIN32
inline bool ToLocalTime(std::time_t time, std::tm* local) { return localtime_s(local, &time) == 0; }
#else
inline bool ToLocalTime(std::time_t time, std::tm* local) {
  return localtime_r(&time, local) != nullptr;
}
#endif
