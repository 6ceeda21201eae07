/*
 * Bakes a top-down light map on the CPU from a list of boxes. Run sorts the boxes into a coarse
 * grid, then for each texel gathers those nearby, takes the highest surface and tests rays from it
 * towards the sky and the sun. The ambient colour, dimmed by the blocked share of sky, goes to RGB
 * and the sun's visibility to alpha. Key hashes the inputs and CacheFile puts that hash in the
 * file name.
 */
#include "game/world/LightBake.h"
#include "engine/render/Lightmap.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tovrin {

using eng::Vec3;

namespace {

constexpr float Reach = 40.f; // occluders further than this are ignored
constexpr float Cell = 10.f;  // the grid that finds nearby boxes
constexpr int SkyRays = 24;

// Slab test: narrows the stretch of ray inside the box axis by axis and misses once nothing is
// left. Starting at 0.001 drops boxes behind the origin, while an origin well inside a box counts
// as a hit.
bool HitsBox(const Vec3& o, const Vec3& d, const LightBake::Box& b, float maxT) {
    float t0 = 1e-3f, t1 = maxT;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of faces can't be divided by d[a]; it misses unless the
        // origin lies between them.
        if (std::fabs(d[a]) < 1e-8f) {
            if (o[a] < b.min[a] || o[a] > b.max[a]) return false;
            continue;
        }
        float inv = 1.f / d[a];
        float ta = (b.min[a] - o[a]) * inv, tb = (b.max[a] - o[a]) * inv;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Fixed directions over the upper hemisphere, denser towards the zenith (cosine weighted),
// so every run and every texel sees the same sky.
const std::vector<Vec3>& SkyDirections() {
    static const std::vector<Vec3> dirs = [] {
        std::vector<Vec3> v;
        for (int i = 0; i < SkyRays; ++i) {
            // Radius sqrt(u) with height sqrt(1 - u) gives the cosine weighting: ray 0 has u =
            // 0.02 and height 0.99, ray 23 has u = 0.98 and height 0.14.
            float u = (float(i) + 0.5f) / SkyRays;
            float r = std::sqrt(u);
            float a = float(i) * 2.3999632f; // golden angle
            v.push_back(glm::normalize(Vec3(r * std::cos(a), std::sqrt(std::max(0.f, 1 - u)), r * std::sin(a))));
        }
        return v;
    }();
    return dirs;
}

} // namespace

uint64_t LightBake::Key() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        // Rounded to hundredths, so 1.234 and 1.23 hash alike.
        int32_t q = int32_t(std::lround(f * 100.f));
        for (int i = 0; i < 4; ++i) {
            h ^= uint8_t(q >> (8 * i));
            h *= 1099511628211ull;
        }
    };
    // Raise this when Run's output changes for the same inputs, or files baked earlier keep the
    // same name.
    mix(3); // format version
    for (const Box& b : boxes)
        for (int a = 0; a < 3; ++a) {
            mix(b.min[a]);
            mix(b.max[a]);
        }
    for (int a = 0; a < 3; ++a) mix(toSun[a]);
    mix(skyLight.r), mix(skyLight.g), mix(skyLight.b);
    mix(x0), mix(z0), mix(size), mix(float(resolution));
    return h;
}

std::string LightBake::CacheFile(const std::string& dataDir) const {
    char name[64];
    std::snprintf(name, sizeof name, "/Lightmaps/town-%016llx.png", (unsigned long long)Key());
    return dataDir + name;
}

float LightBake::SurfaceHeight(float x, float z, const std::vector<int>& near) const {
    float top = 0.f;
    for (int i : near) {
        const Box& b = boxes[size_t(i)];
        // A top at 40 or higher doesn't count as a surface, though such a box can still block
        // rays.
        if (x >= b.min.x && x <= b.max.x && z >= b.min.z && z <= b.max.z && b.max.y > top && b.max.y < 40.f)
            top = b.max.y;
    }
    return top;
}

float LightBake::SkyOpen(const Vec3& p, const std::vector<int>& near) const {
    int open = 0;
    for (const Vec3& d : SkyDirections()) {
        bool hit = false;
        for (int i : near)
            if (HitsBox(p, d, boxes[size_t(i)], Reach)) {
                hit = true;
                break;
            }
        open += hit ? 0 : 1;
    }
    return float(open) / float(SkyRays);
}

bool LightBake::SunVisible(const Vec3& p, const std::vector<int>& near) const {
    for (int i : near)
        if (HitsBox(p, toSun, boxes[size_t(i)], Reach * 2)) return false;
    return true;
}

bool LightBake::Run(std::vector<uint8_t>& rgba, std::atomic<int>* rowsDone, const std::atomic<bool>* cancel) const {
    const int n = resolution;
    rgba.assign(size_t(n) * n * 4, 0);
    // Boxes bucketed by grid cell, each listed in every cell it covers.
    const int cells = int(std::ceil(size / Cell)) + 1;
    std::vector<std::vector<int>> grid(size_t(cells) * cells);
    // Clamping puts boxes and points beyond the map into the border cells instead of out of
    // bounds.
    auto cellOf = [&](float v, float origin) { return std::clamp(int((v - origin) / Cell), 0, cells - 1); };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        for (int cz = cellOf(b.min.z, z0); cz <= cellOf(b.max.z, z0); ++cz)
            for (int cx = cellOf(b.min.x, x0); cx <= cellOf(b.max.x, x0); ++cx)
                grid[size_t(cz) * cells + cx].push_back(int(i));
    }
    auto lin = [](float c) { return std::pow(std::max(c, 0.f), 2.2f); };
    const Vec3 sky{lin(skyLight.r), lin(skyLight.g), lin(skyLight.b)};
    const int span = int(std::ceil(Reach / Cell));
    std::vector<int> near;
    // Holds the stamp of the last texel that took each box, so a box spanning several cells is
    // listed once without clearing this array per texel. Stamps start at 1, so the initial 0
    // matches no texel.
    std::vector<uint32_t> seen(boxes.size(), 0);
    uint32_t stamp = 0;
    for (int y = 0; y < n; ++y) {
        if (cancel && cancel->load()) return false;
        float z = z0 + (float(y) + 0.5f) * size / float(n);
        for (int x = 0; x < n; ++x) {
            float wx = x0 + (float(x) + 0.5f) * size / float(n);
            near.clear();
            ++stamp;
            int cx = cellOf(wx, x0), cz = cellOf(z, z0);
            for (int gz = std::max(0, cz - span); gz <= std::min(cells - 1, cz + span); ++gz)
                for (int gx = std::max(0, cx - span); gx <= std::min(cells - 1, cx + span); ++gx)
                    for (int i : grid[size_t(gz) * cells + gx])
                        if (seen[size_t(i)] != stamp) {
                            seen[size_t(i)] = stamp;
                            near.push_back(i);
                        }
            // The 0.05 lift keeps the surface's own box from blocking: above a top at 5 the origin
            // is 5.05, and an upward ray has already left that box.
            Vec3 p{wx, SurfaceHeight(wx, z, near) + 0.05f, z};
            float open = SkyOpen(p, near);
            bool sun = SunVisible(p, near);
            // Even a closed-in spot keeps some bounced light.
            float k = 0.35f + 0.65f * open;
            uint8_t* px = &rgba[(size_t(y) * n + x) * 4];
            // Half strength, sRGB-encoded (see Lightmap.h).
            for (int c = 0; c < 3; ++c) px[c] = eng::LightmapTint::Encode(sky[c] * k * 0.5f);
            px[3] = sun ? 255 : 0;
        }
        if (rowsDone) rowsDone->store(y + 1);
    }
    return true;
}

} // namespace Tovrin
