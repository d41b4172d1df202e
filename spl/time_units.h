#pragma once

#include <cstdint>

// Times that are not in seconds or in a track's own time scale count units of 100 ns.
inline constexpr int64_t kTimeUnitsPerSecond = 10'000'000;
