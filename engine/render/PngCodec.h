#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace eng::png {

// RGBA8 rows, top row first. Failures log a "[Render]" warning and return false.
bool Write(const std::string& path, int width, int height, const uint8_t* rgba);
bool Read(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

} // namespace eng::png
