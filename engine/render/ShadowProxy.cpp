#include "engine/render/ShadowProxy.h"
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace eng::shadowproxy {

std::vector<uint32_t> Cluster(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices, float cell) {
    // The repeats are told apart by three vertex numbers of 21 bits each.
    if (!(cell > 0.f) || vertices.size() >= (size_t(1) << 21)) return indices;
    const float inv = 1.f / cell;
    auto key = [&](const Vec3& p) {
        // 21 bits a coordinate: a million cells each way, far more than any mesh spans.
        auto c = [&](float v) { return uint64_t(int64_t(std::floor(v * inv)) & 0x1FFFFF); };
        return c(p.x) | c(p.y) << 21 | c(p.z) << 42;
    };
    std::unordered_map<uint64_t, uint32_t> keep;
    std::vector<uint32_t> rep(vertices.size(), 0);
    for (size_t i = 0; i < vertices.size(); ++i) rep[i] = keep.emplace(key(vertices[i]), uint32_t(i)).first->second;
    std::vector<uint32_t> out;
    std::unordered_set<uint64_t> seen;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= rep.size() || b >= rep.size() || c >= rep.size()) continue;
        a = rep[a];
        b = rep[b];
        c = rep[c];
        if (a == b || b == c || a == c) continue;
        // The same triangle the same way round, whichever corner it starts from.
        uint32_t r0 = a, r1 = b, r2 = c;
        if (b < r0) r0 = b, r1 = c, r2 = a;
        if (c < r0) r0 = c, r1 = a, r2 = b;
        if (!seen.insert(uint64_t(r0) | uint64_t(r1) << 21 | uint64_t(r2) << 42).second) continue;
        out.insert(out.end(), {a, b, c});
    }
    return out;
}

} // namespace eng::shadowproxy
