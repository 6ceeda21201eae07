#include "engine/render/Occlusion.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace eng {

namespace {
constexpr float Empty = 2.f; // beyond the far plane in device depth

bool BehindNear(const Vec4& c) { return c.w <= 1e-3f || c.z < -c.w; }
} // namespace

namespace {
std::vector<OccluderBox*>& OccluderRegistry() {
    static std::vector<OccluderBox*> v;
    return v;
}
} // namespace

OccluderBox::~OccluderBox() {
    if (registryIndex >= 0) OnDisable();
}

const std::vector<OccluderBox*>& OccluderBox::All() { return OccluderRegistry(); }

void OccluderBox::OnEnable() {
    if (registryIndex >= 0) return;
    registryIndex = int(OccluderRegistry().size());
    OccluderRegistry().push_back(this);
}

void OccluderBox::OnDisable() {
    auto& r = OccluderRegistry();
    if (registryIndex >= 0 && registryIndex < int(r.size()) && r[size_t(registryIndex)] == this) {
        OccluderBox* last = r.back();
        r[size_t(registryIndex)] = last;
        last->registryIndex = registryIndex;
        r.pop_back();
    }
    registryIndex = -1;
}

void OcclusionBuffer::Begin(const Mat4& viewProj, const Vec3& eye) {
    vp = viewProj;
    camPos = eye;
    depth.assign(size_t(Width) * Height, Empty);
    solid.assign(size_t(Width) * Height, 0);
    boxes = solids = 0;
}

void OcclusionBuffer::AddBox(const Mat4& localToWorld) {
    Mat4 m = vp * localToWorld;
    Vec3 w[8];
    Vec4 c[8];
    for (int i = 0; i < 8; ++i) {
        Vec4 local(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1.f);
        w[i] = Vec3(localToWorld * local);
        c[i] = m * local;
    }
    Vec3 centre = Vec3(localToWorld[3]);
    // Only the faces turned towards the eye, as the renderer culls: from inside a box
    // nothing of it is seen, so it must hide nothing.
    for (int axis = 0; axis < 3; ++axis) {
        int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3), bit = 1 << axis;
        for (int side = 0; side < 2; ++side) {
            int base = side ? bit : 0;
            int q[4] = {base, base | u, base | u | v, base | v};
            Vec3 faceCentre = (w[q[0]] + w[q[1]] + w[q[2]] + w[q[3]]) * 0.25f;
            if (glm::dot(faceCentre - camPos, faceCentre - centre) >= 0.f) continue;
            Face({c[q[0]], c[q[1]], c[q[2]], c[q[3]]});
        }
    }
    ++boxes;
}

void OcclusionBuffer::AddSquare(const Mat4& localToWorld) {
    Vec3 centre = Vec3(localToWorld[3]), up = Vec3(localToWorld[1]);
    if (glm::dot(camPos - centre, up) <= 0.f) return;
    Mat4 m = vp * localToWorld;
    Vec4 c[4];
    for (int i = 0; i < 4; ++i) c[i] = m * Vec4(i & 1 ? 0.5f : -0.5f, 0.f, i & 2 ? 0.5f : -0.5f, 1.f);
    Face({c[0], c[1], c[3], c[2]});
    ++boxes;
}

void OcclusionBuffer::Face(const std::array<Vec4, 4>& q) {
    Triangle(q[0], q[1], q[2]);
    Triangle(q[0], q[2], q[3]);
    Solid(q);
}

void OcclusionBuffer::Solid(const std::array<Vec4, 4>& corners) {
    // Clipped to the near plane (z >= -w) and the far one (z <= w): a ground plane runs
    // from under the eye to past the far plane. Two planes add at most two corners.
    Vec4 poly[8], next[8];
    int count = 4;
    std::copy(corners.begin(), corners.end(), poly);
    for (int plane = 0; plane < 2; ++plane) {
        auto dist = [&](const Vec4& v) { return plane == 0 ? v.z + v.w - 1e-3f : v.w - v.z; };
        int m = 0;
        for (int i = 0; i < count; ++i) {
            const Vec4 &a = poly[i], &b = poly[(i + 1) % count];
            float da = dist(a), db = dist(b);
            if (da >= 0.f) next[m++] = a;
            if ((da >= 0.f) != (db >= 0.f)) next[m++] = a + (b - a) * (da / (da - db));
        }
        count = m;
        if (count < 3) return;
        std::copy(next, next + count, poly);
    }
    glm::vec2 p[8];
    float minY = 1e30f, maxY = -1e30f, area = 0.f;
    for (int i = 0; i < count; ++i) {
        if (poly[i].w <= 1e-4f) return;
        p[i] = {(poly[i].x / poly[i].w * 0.5f + 0.5f) * Width, (poly[i].y / poly[i].w * 0.5f + 0.5f) * Height};
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    for (int i = 0; i < count; ++i) {
        const glm::vec2 &a = p[i], &b = p[(i + 1) % count];
        area += a.x * b.y - a.y * b.x;
    }
    if (std::fabs(area) < 1e-4f) return;
    const float sgn = area > 0.f ? 1.f : -1.f;
    // Where the row line y = py runs inside: inside every edge, s + k x >= 0.
    auto span = [&](float py, float& lo, float& hi) {
        lo = -1e30f;
        hi = 1e30f;
        for (int i = 0; i < count; ++i) {
            const glm::vec2 &a = p[i], &b = p[(i + 1) % count];
            float k = -sgn * (b.y - a.y), s = sgn * ((b.x - a.x) * (py - a.y) + (b.y - a.y) * a.x);
            if (k > 0.f) lo = std::max(lo, -s / k);
            else if (k < 0.f) hi = std::min(hi, -s / k);
            else if (s < 0.f) return false;
        }
        return lo <= hi;
    };
    // A cell is inside when its four corners are: its top and bottom edges lie within the
    // spans of those two lines (the polygon is convex).
    int y0 = std::max(0, int(std::ceil(minY))), y1 = std::min(Height, int(std::floor(maxY)));
    for (int y = y0; y + 1 <= y1; ++y) {
        float lo0, hi0, lo1, hi1;
        if (!span(float(y), lo0, hi0) || !span(float(y + 1), lo1, hi1)) continue;
        int xa = std::max(0, int(std::ceil(std::max(lo0, lo1) + 1e-3f)));
        int xb = std::min(Width, int(std::floor(std::min(hi0, hi1) - 1e-3f)));
        for (int x = xa; x < xb; ++x) solid[size_t(y) * Width + size_t(x)] = 1;
    }
    ++solids;
}

bool OcclusionBuffer::Covers(float nx0, float ny0, float nx1, float ny1) const {
    if (solids == 0 || solid.empty()) return false;
    // Every cell the rectangle touches must lie wholly inside something drawn.
    int x0 = std::max(0, int(std::floor((nx0 * 0.5f + 0.5f) * Width)));
    int x1 = std::min(Width, int(std::ceil((nx1 * 0.5f + 0.5f) * Width)));
    int y0 = std::max(0, int(std::floor((ny0 * 0.5f + 0.5f) * Height)));
    int y1 = std::min(Height, int(std::ceil((ny1 * 0.5f + 0.5f) * Height)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!solid[size_t(y) * Width + size_t(x)]) return false;
    return true;
}

void OcclusionBuffer::Triangle(const Vec4& a, const Vec4& b, const Vec4& c) {
    // A triangle reaching the near plane would need clipping; leaving it out only hides less.
    if (BehindNear(a) || BehindNear(b) || BehindNear(c)) return;
    auto toScreen = [](const Vec4& p) {
        return Vec3((p.x / p.w * 0.5f + 0.5f) * Width, (p.y / p.w * 0.5f + 0.5f) * Height, p.z / p.w);
    };
    Vec3 p0 = toScreen(a), p1 = toScreen(b), p2 = toScreen(c);
    float area = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (std::fabs(area) < 1e-8f) return;
    int x0 = std::max(0, int(std::floor(std::min({p0.x, p1.x, p2.x}))));
    int x1 = std::min(Width - 1, int(std::ceil(std::max({p0.x, p1.x, p2.x}))));
    int y0 = std::max(0, int(std::floor(std::min({p0.y, p1.y, p2.y}))));
    int y1 = std::min(Height - 1, int(std::ceil(std::max({p0.y, p1.y, p2.y}))));
    float inv = 1.f / area;
    // Barycentric weights from the edge functions, normalised by the signed area; a pixel
    // centre is covered where all three are >= 0.
    auto weights = [&](float px, float py, float& w0, float& w1) {
        w0 = ((p1.x - px) * (p2.y - py) - (p1.y - py) * (p2.x - px)) * inv;
        w1 = ((p2.x - px) * (p0.y - py) - (p2.y - py) * (p0.x - px)) * inv;
    };
    auto covered = [&](int x, float py) {
        float w0, w1;
        weights(float(x) + 0.5f, py, w0, w1);
        return w0 >= 0.f && w1 >= 0.f && 1.f - w0 - w1 >= 0.f;
    };
    for (int y = y0; y <= y1; ++y) {
        float py = float(y) + 0.5f;
        // Along a row each weight is linear in x (w = s + k x), so the covered centres form
        // one span: found from the three edges, its ends checked with the weights themselves.
        float s0 = (p1.x * (p2.y - py) - (p1.y - py) * p2.x) * inv, k0 = (p1.y - p2.y) * inv;
        float s1 = (p2.x * (p0.y - py) - (p2.y - py) * p0.x) * inv, k1 = (p2.y - p0.y) * inv;
        float s2 = 1.f - s0 - s1, k2 = -k0 - k1;
        float lo = float(x0) + 0.5f, hi = float(x1) + 0.5f;
        bool empty = false;
        for (auto [sv, kv] : {std::pair{s0, k0}, std::pair{s1, k1}, std::pair{s2, k2}}) {
            if (kv > 0.f) lo = std::max(lo, -sv / kv);
            else if (kv < 0.f) hi = std::min(hi, -sv / kv);
            else if (sv < 0.f) empty = true;
        }
        if (empty || lo > hi) continue;
        int xa = std::max(x0, int(std::ceil(lo - 0.5f))), xb = std::min(x1, int(std::floor(hi - 0.5f)));
        while (xa <= xb && !covered(xa, py)) ++xa;
        while (xb >= xa && !covered(xb, py)) --xb;
        if (xa > xb) continue;
        // Depth along the span, linear in x as well: from its first centre, a step a cell,
        // pushed back by a little more than the steps' rounding so that the occluder never
        // comes out nearer than it is.
        float w0, w1;
        weights(float(xa) + 0.5f, py, w0, w1);
        float z = w0 * p0.z + w1 * p1.z + (1.f - w0 - w1) * p2.z + 1e-5f;
        float dz = k0 * p0.z + k1 * p1.z + k2 * p2.z;
        float* row = &depth[size_t(y) * Width];
        for (int x = xa; x <= xb; ++x, z += dz)
            if (z < row[x]) row[x] = z;
    }
}

bool OcclusionBuffer::Hidden(const Bounds& b) const {
    if (boxes == 0 || depth.empty()) return false;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f, minZ = 1e30f;
    // The corners in clip space: the centre's image plus or minus the images of the three
    // half-extents (one product instead of eight).
    Vec4 mid = vp * Vec4(b.center, 1.f);
    Vec4 ex = vp[0] * b.extents.x, ey = vp[1] * b.extents.y, ez = vp[2] * b.extents.z;
    for (int i = 0; i < 8; ++i) {
        Vec4 c = mid + (i & 1 ? ex : -ex) + (i & 2 ? ey : -ey) + (i & 4 ? ez : -ez);
        if (BehindNear(c)) return false;
        float x = (c.x / c.w * 0.5f + 0.5f) * Width, y = (c.y / c.w * 0.5f + 0.5f) * Height;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        minZ = std::min(minZ, c.z / c.w);
    }
    // One cell of margin all round: occluders only cover the cells whose centres they cover.
    int x0 = int(std::floor(minX)) - 1, x1 = int(std::ceil(maxX)) + 1;
    int y0 = int(std::floor(minY)) - 1, y1 = int(std::ceil(maxY)) + 1;
    // Reaching past the picture's edge: what lies beyond is not in the buffer.
    if (x0 < 0 || y0 < 0 || x1 >= Width || y1 >= Height) return false;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (depth[size_t(y) * Width + size_t(x)] >= minZ) return false;
    return true;
}

} // namespace eng
