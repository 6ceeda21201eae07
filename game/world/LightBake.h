#pragma once
// The town's light map, baked by our own code: for every texel of a top-down grid, how
// much of the sky the highest surface there sees and whether the sun reaches it, traced
// against the boxes of the town's colliders. Pure CPU work over plain data, so it can run
// on a worker thread while the game goes on; the result is cached as a PNG.
#include "engine/core/Math.h"
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Tovrin {

struct LightBake {
    struct Box {
        eng::Vec3 min, max;
    };
    std::vector<Box> boxes;
    eng::Vec3 toSun{0, 1, 0};                   // unit vector towards the sun
    eng::Color skyLight{0.5f, 0.57f, 0.68f, 1}; // the day's ambient (sRGB), what an open spot receives
    float x0 = -90, z0 = -100, size = 350;      // the square the map covers (metres)
    int resolution = 256;

    // uv = (x, z) * xy + zw for the lit shader.
    eng::Vec4 WorldToUV() const { return {1.f / size, 1.f / size, -x0 / size, -z0 / size}; }
    // Identifies the inputs (the cache file's name): changes whenever the town or the sun do.
    uint64_t Key() const;
    std::string CacheFile(const std::string& dataDir) const;

    // Fills rgba (resolution x resolution, rows bottom-up as textures are stored).
    // rowsDone counts finished rows; cancel stops early (returns false).
    bool Run(std::vector<uint8_t>& rgba, std::atomic<int>* rowsDone = nullptr,
             const std::atomic<bool>* cancel = nullptr) const;

    // The open-sky share (0..1) and sun visibility (0 or 1) at one surface point.
    float SkyOpen(const eng::Vec3& p, const std::vector<int>& near) const;
    bool SunVisible(const eng::Vec3& p, const std::vector<int>& near) const;
    float SurfaceHeight(float x, float z, const std::vector<int>& near) const;
};

} // namespace Tovrin
