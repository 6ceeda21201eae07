/*
 * Thins a triangle list by pointing each vertex at the first one found in its grid cell, then
 * dropping triangles that collapse or repeat, and measures the surface of such a list so that the
 * two can be compared. Vertices are only read, and triangles that index past them are skipped.
 */
#include "engine/render/ShadowProxy.h"
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace eng::shadowproxy {

namespace {
struct CellKey {
    uint64_t cell;
    uint32_t group;
    bool operator==(const CellKey& o) const { return cell == o.cell && group == o.group; }
};
struct CellHash {
    size_t operator()(const CellKey& k) const {
        return std::hash<uint64_t>()(k.cell ^ (uint64_t(k.group) * 0x9E3779B97F4A7C15ull));
    }
};
} // namespace

std::vector<uint32_t> Cluster(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices, float cell,
                              const std::vector<uint32_t>* groups) {
    // The repeats are told apart by three vertex numbers of 21 bits each.
    if (!(cell > 0.f) || vertices.size() >= (size_t(1) << 21)) return indices;
    const float inv = 1.f / cell;
    // Floor keeps the cells on either side of zero apart: with cell 0.5, x = 0.2 gives 0 and x =
    // -0.2 gives -1, which truncation would merge.
    auto key = [&](const Vec3& p) {
        // 21 bits a coordinate: a million cells each way, far more than any mesh spans.
        auto c = [&](float v) { return uint64_t(int64_t(std::floor(v * inv)) & 0x1FFFFF); };
        return c(p.x) | c(p.y) << 21 | c(p.z) << 42;
    };
    // A list of another length could not be indexed by vertex, so all vertices then share group 0.
    if (groups && groups->size() != vertices.size()) groups = nullptr;
    std::unordered_map<CellKey, uint32_t, CellHash> keep;
    std::vector<uint32_t> rep(vertices.size(), 0);
    // emplace leaves an existing entry alone, so the lowest-numbered vertex of a cell stands for
    // it.
    for (size_t i = 0; i < vertices.size(); ++i)
        rep[i] = keep.emplace(CellKey{key(vertices[i]), groups ? (*groups)[i] : 0u}, uint32_t(i)).first->second;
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
        // Turned until the smallest index leads: (7,2,5) and (5,7,2) both become (2,5,7), while
        // the reverse (7,5,2) becomes (2,7,5) and is kept.
        if (b < r0) r0 = b, r1 = c, r2 = a;
        if (c < r0) r0 = c, r1 = a, r2 = b;
        if (!seen.insert(uint64_t(r0) | uint64_t(r1) << 21 | uint64_t(r2) << 42).second) continue;
        out.insert(out.end(), {a, b, c});
    }
    return out;
}

double Area(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices) {
    double sum = 0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        sum += 0.5 * double(glm::length(glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a])));
    }
    return sum;
}

} // namespace eng::shadowproxy
