// Files of shapes that punish a linear search, and that ffmpeg does not write.
#pragma once

#include <cstddef>
#include <string>

// Each writes a file of one stream with `samples` index entries, and gives back `path`.
std::string WriteSingleGop(const std::string& path, size_t samples);
std::string WriteFieldPerSample(const std::string& path, size_t samples);
std::string WritePcm(const std::string& path, size_t samples);
