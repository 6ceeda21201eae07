/*
 * Finds which triangles of a mesh can be seen from a box of eye positions and copies the mesh with
 * only those. Visible flattens the mesh into one triangle list and shares eye points spread
 * through the box among worker threads. For each point, Look draws the front-facing triangles into
 * six depth pictures, and a triangle left owning a pixel is marked. The merged flags are widened
 * by neighbours and returned in mesh order. Keep walks that same order, so it needs flags made
 * from the same, unchanged mesh.
 */
#include "content/cars/CockpitCut.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <thread>

namespace Tovrin::CockpitCut {

using eng::Vec3;

namespace {

struct Tri {
    // The normal is not unit length, as only the sign of a dot product with it is used. Probes
    // leave it zero and are drawn from both sides.
    Vec3 a, b, c, n; // n: the front side, as the builder winds them
    int group = 0;
};

// The six views of a cube around the eye: looking along f, x to r, y to u.
struct Face {
    Vec3 f, r, u;
};
// Each view spans 90 degrees, |x| <= z and |y| <= z, so the six together cover every direction
// from the eye.
const std::array<Face, 6> Faces = {{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                                    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}}};

// Clipping here keeps 1/z finite and positive for the projection.
constexpr float ZNear = 0.002f;

// One cube face's depth and owner per pixel, and how far a pixel's ray runs per unit of depth.
class Target {
public:
    explicit Target(int size) : s(size), depth(size_t(size * size)), owner(size_t(size * size)), reach(depth.size()) {
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                // Depth times reach is the true distance from the eye. Depth 0.4 is 0.4 away at
                // the picture's middle but about 0.69 near a corner, where reach is about 1.73, so
                // with a clipReach of 0.56 only the first counts as near.
                double u = (x + 0.5) / s * 2 - 1, v = (y + 0.5) / s * 2 - 1;
                reach[size_t(y * s + x)] = float(std::sqrt(1 + u * u + v * v));
            }
    }
    void Clear() {
        std::fill(depth.begin(), depth.end(), std::numeric_limits<float>::infinity());
        std::fill(owner.begin(), owner.end(), -1);
    }

    // Calls hit(pixel, depth) for every pixel centre the triangle (eye space of a face) covers.
    template <class Hit> void Raster(const std::array<Vec3, 3>& in, Hit&& hit) const {
        // Clip against the near plane: up to four corners.
        std::array<Vec3, 4> poly;
        // One corner behind the plane gives four corners, two behind give three. With z of 1, 1
        // and -1, two corners stay and two crossing points are added.
        int n = 0;
        for (int i = 0; i < 3; ++i) {
            const Vec3 &p = in[size_t(i)], &q = in[size_t((i + 1) % 3)];
            if (p.z >= ZNear) poly[size_t(n++)] = p;
            if ((p.z >= ZNear) != (q.z >= ZNear)) poly[size_t(n++)] = glm::mix(p, q, (ZNear - p.z) / (q.z - p.z));
        }
        if (n < 3) return;
        std::array<double, 4> sx, sy, w;
        for (int i = 0; i < n; ++i) {
            const Vec3& p = poly[size_t(i)];
            w[size_t(i)] = 1.0 / p.z;
            sx[size_t(i)] = (p.x * w[size_t(i)] + 1) * 0.5 * s;
            sy[size_t(i)] = (p.y * w[size_t(i)] + 1) * 0.5 * s;
        }
        // A fan from corner 0: four corners give (0,1,2) and (0,2,3). A pixel on the shared edge
        // may be hit twice, so hit must tolerate repeats.
        for (int k = 1; k + 1 < n; ++k) Fill({0, k, k + 1}, sx, sy, w, hit);
    }

    // Declaration order matters: reach is sized from depth.size(), so depth has to be initialised
    // before it.
    int s;
    std::vector<float> depth;
    std::vector<int> owner;
    std::vector<float> reach;
    std::vector<uint32_t> front; // the triangles facing the eye now

private:
    template <class Hit>
    void Fill(std::array<int, 3> i, const std::array<double, 4>& sx, const std::array<double, 4>& sy,
              const std::array<double, 4>& w, Hit& hit) const {
        const double x0 = sx[size_t(i[0])], y0 = sy[size_t(i[0])], x1 = sx[size_t(i[1])], y1 = sy[size_t(i[1])];
        const double x2 = sx[size_t(i[2])], y2 = sy[size_t(i[2])];
        // Signed, and the weights are divided by it, so either winding fills alike. Slivers seen
        // edge-on are skipped before the division.
        const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
        if (std::fabs(area) < 1e-12) return;
        const int bx0 = std::max(int(std::floor(std::min({x0, x1, x2}))), 0);
        const int bx1 = std::min(int(std::ceil(std::max({x0, x1, x2}))), s - 1);
        const int by0 = std::max(int(std::floor(std::min({y0, y1, y2}))), 0);
        const int by1 = std::min(int(std::ceil(std::max({y0, y1, y2}))), s - 1);
        if (bx0 > bx1 || by0 > by1) return;
        // Barycentric weights of the first two corners and 1/z, each linear over the picture.
        const double inv = 1.0 / area;
        const double a0 = (y1 - y2) * inv, b0 = (x2 - x1) * inv, c0 = (x1 * y2 - x2 * y1) * inv;
        const double a1 = (y2 - y0) * inv, b1 = (x0 - x2) * inv, c1 = (x2 * y0 - x0 * y2) * inv;
        const double w0 = w[size_t(i[0])], w1 = w[size_t(i[1])], w2 = w[size_t(i[2])];
        // 1/z is interpolated because z itself is not linear across the picture; hit gets the
        // depth back as 1/ww.
        const double aw = a0 * (w0 - w2) + a1 * (w1 - w2), bw = b0 * (w0 - w2) + b1 * (w1 - w2);
        const double cw = c0 * (w0 - w2) + c1 * (w1 - w2) + w2;
        // A little past the edges, so that two triangles sharing an edge leave no crack.
        constexpr double Slack = -1e-7;
        for (int y = by0; y <= by1; ++y) {
            const double px = bx0 + 0.5, py = y + 0.5;
            // Evaluated afresh for each row, so rounding from the steps along x does not build up
            // down the picture.
            double l0 = a0 * px + b0 * py + c0, l1 = a1 * px + b1 * py + c1, ww = aw * px + bw * py + cw;
            for (int x = bx0; x <= bx1; ++x, l0 += a0, l1 += a1, ww += aw) {
                if (l0 < Slack || l1 < Slack || 1 - l0 - l1 < Slack || ww <= 0) continue;
                hit(size_t(y * s + x), float(1.0 / ww));
            }
        }
    }
};

// The triangle in the eye space of one face, or false when it lies wholly outside the view.
bool ToFace(const Tri& t, const Vec3& eye, const Face& f, std::array<Vec3, 3>& out) {
    const Vec3* p[3] = {&t.a, &t.b, &t.c};
    int right = 0, left = 0, up = 0, down = 0, behind = 0;
    for (int i = 0; i < 3; ++i) {
        Vec3 d = *p[i] - eye;
        Vec3 q(glm::dot(d, f.r), glm::dot(d, f.u), glm::dot(d, f.f));
        right += q.x > q.z;
        left += q.x < -q.z;
        up += q.y > q.z;
        down += q.y < -q.z;
        behind += q.z < ZNear;
        out[size_t(i)] = q;
    }
    return right < 3 && left < 3 && up < 3 && down < 3 && behind < 3;
}

void Look(const std::vector<Tri>& tris, const std::vector<uint8_t>& faces, const std::vector<Tri>& probes,
          const Vec3& eye, const Settings& st, Target& tg, std::vector<uint8_t>& seen, uint32_t& probesSeen) {
    std::array<Vec3, 3> q;
    std::vector<uint32_t>& front = tg.front;
    front.clear();
    // Culled triangles hide nothing either, so the eye looks through back faces.
    for (uint32_t t = 0; t < tris.size(); ++t)
        if (faces[t] && glm::dot(tris[t].n, eye - tris[t].a) > 0.f) front.push_back(t); // the rest is culled
    for (const Face& f : Faces) {
        tg.Clear();
        for (uint32_t t : front) {
            if (!ToFace(tris[t], eye, f, q)) continue;
            tg.Raster(q, [&](size_t px, float z) {
                // Near surfaces are marked without a depth test and write no depth, so what lies
                // behind them can still win the pixel.
                if (z * tg.reach[px] < st.clipReach) seen[t] = 1; // may be cut away: hides nothing
                else if (z < tg.depth[px]) {
                    tg.depth[px] = z;
                    tg.owner[px] = int(t);
                }
            });
        }
        // Ownership is read only after the whole list is drawn, since a later triangle may take a
        // pixel over. On equal depth the earlier one keeps it.
        for (int o : tg.owner)
            if (o >= 0) seen[size_t(o)] = 1;
        // Probes come after the body so that they test against finished depth. The 0.2% margin
        // lets one lying on a surface count: at depth 2 it may be up to 0.004 behind.
        for (const Tri& p : probes) {
            const uint32_t bit = 1u << (p.group & 31);
            if ((probesSeen & bit) || !ToFace(p, eye, f, q)) continue;
            tg.Raster(q, [&](size_t px, float z) {
                if (z * tg.reach[px] < st.clipReach || z <= tg.depth[px] * 1.002f) probesSeen |= bit;
            });
        }
    }
}

// Rounds to thousandths and packs 21 bits per axis, so corners duplicated for different normals
// still match. The mask wraps negatives (-0.001 becomes 2097151), and positions about 2097 units
// apart on an axis share a key.
int64_t Key(const Vec3& p) {
    auto q = [](float v) { return int64_t(std::lround(double(v) * 1000.0)) & 0x1FFFFF; };
    return (q(p.x) << 42) | (q(p.y) << 21) | q(p.z);
}

// Adds every triangle that shares a corner with a seen one (and can face the eye at all).
void Grow(const std::vector<Tri>& tris, const std::vector<uint8_t>& faces, std::vector<uint8_t>& seen) {
    std::vector<std::pair<int64_t, uint32_t>> corners;
    corners.reserve(tris.size() * 3);
    for (uint32_t t = 0; t < tris.size(); ++t)
        for (const Vec3* p : {&tris[t].a, &tris[t].b, &tris[t].c}) corners.push_back({Key(*p), t});
    std::sort(corners.begin(), corners.end());
    // Neighbours are judged by the flags from before this call, otherwise one call could spread
    // further than a single ring.
    const std::vector<uint8_t> before = seen;
    for (size_t i = 0; i < corners.size();) {
        size_t j = i;
        bool any = false;
        while (j < corners.size() && corners[j].first == corners[i].first) any |= before[corners[j++].second] != 0;
        if (any)
            for (size_t k = i; k < j; ++k)
                if (faces[corners[k].second]) seen[corners[k].second] = 1;
        i = j;
    }
}

} // namespace

Result Visible(const eng::Mesh& mesh, const eng::Bounds& eyes, const std::vector<Probe>& probes, const Settings& st) {
    const auto& v = mesh.vertices();
    std::vector<Tri> tris;
    for (int sub = 0; sub < mesh.subMeshCount(); ++sub) {
        const auto& idx = mesh.GetTriangles(sub);
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            Tri t{v[idx[i]], v[idx[i + 1]], v[idx[i + 2]], Vec3(0)};
            // A triangle of zero area gets a zero normal, passes no facing test and is therefore
            // never kept.
            t.n = glm::cross(t.b - t.a, t.c - t.a);
            tris.push_back(t);
        }
    }
    // Faces some corner of the box: anywhere else in the box it could only face it too.
    const Vec3 lo = eyes.min(), hi = eyes.max();
    // Worked out once for the whole box, this spares Look the triangles that no eye point can
    // face, and it limits Grow too.
    std::vector<uint8_t> faces(tris.size(), 0);
    for (size_t t = 0; t < tris.size(); ++t)
        for (int c = 0; c < 8 && !faces[t]; ++c) {
            Vec3 corner(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
            faces[t] = glm::dot(tris[t].n, corner - tris[t].a) > 0.f;
        }
    std::vector<Tri> probeTris;
    for (const Probe& p : probes) probeTris.push_back({p.a, p.b, p.c, Vec3(0), p.group});

    std::vector<Vec3> points;
    const Vec3 size = hi - lo;
    int n[3];
    // At least two points per side, so both ends are sampled and the division by n - 1 holds. A
    // 0.5 side at 0.12 spacing gives ceil(4.17) + 1 = 6 points, 0.1 apart.
    for (int a = 0; a < 3; ++a) n[a] = std::max(int(std::ceil(size[a] / std::max(st.spacing, 0.01f))) + 1, 2);
    for (int i = 0; i < n[0]; ++i)
        for (int j = 0; j < n[1]; ++j)
            for (int k = 0; k < n[2]; ++k)
                points.push_back(lo + size * Vec3(float(i) / float(n[0] - 1), float(j) / float(n[1] - 1),
                                                  float(k) / float(n[2] - 1)));

    // The eye points split over a few threads, each with its own picture and findings.
    const int workers = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::vector<uint8_t>> seen(size_t(workers), std::vector<uint8_t>(tris.size(), 0));
    std::vector<uint32_t> probesSeen(size_t(workers), 0);
    // Worker w takes points w, w + workers and so on, writing only its own slots; the shared lists
    // are just read, so no lock is needed.
    auto work = [&](int w) {
        Target tg(std::max(st.faceSize, 16));
        for (size_t p = size_t(w); p < points.size(); p += size_t(workers))
            Look(tris, faces, probeTris, points[p], st, tg, seen[size_t(w)], probesSeen[size_t(w)]);
    };
    std::vector<std::thread> pool;
    for (int w = 1; w < workers; ++w) pool.emplace_back(work, w);
    work(0);
    // The threads use this function's locals by reference, so they must end before the merge reads
    // their findings.
    for (auto& t : pool) t.join();

    Result r;
    r.seen.assign(tris.size(), 0);
    for (int w = 0; w < workers; ++w) {
        // Merging by OR makes the result independent of how the points were split.
        for (size_t t = 0; t < tris.size(); ++t) r.seen[t] |= seen[size_t(w)][t];
        r.probesSeen |= probesSeen[size_t(w)];
    }
    for (int g = 0; g < st.grow; ++g) Grow(tris, faces, r.seen);
    r.kept = int(std::count(r.seen.begin(), r.seen.end(), uint8_t(1)));
    return r;
}

eng::MeshPtr Keep(const eng::Mesh& mesh, const std::vector<uint8_t>& seen, const std::string& name) {
    auto out = std::make_shared<eng::Mesh>(mesh);
    out->name = name;
    out->lods.clear();
    size_t t = 0;
    // The index t runs on across sub-meshes, as in Visible. Triangles beyond the end of seen are
    // dropped, and a sub-mesh with none left stays as an empty list, so later sub-mesh numbers do
    // not shift.
    for (int sub = 0; sub < mesh.subMeshCount(); ++sub) {
        const auto& idx = mesh.GetTriangles(sub);
        std::vector<uint32_t> kept;
        for (size_t i = 0; i + 2 < idx.size(); i += 3, ++t)
            if (t < seen.size() && seen[t]) kept.insert(kept.end(), {idx[i], idx[i + 1], idx[i + 2]});
        out->SetTriangles(std::move(kept), sub, false);
    }
    // The copy keeps the full mesh's bounds, not tighter ones around the remaining triangles.
    out->SetBounds(mesh.bounds());
    return out;
}

} // namespace Tovrin::CockpitCut
