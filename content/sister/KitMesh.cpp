/*
 * Turns rings of points into smooth closed surfaces and works out bone weights for points. Tube
 * and Ellipsoid only lay out rings; Loft makes vertices of them through Add and joins neighbouring
 * rings through Quad and Tri, and Finish copies the collected arrays into an engine mesh.
 * Per-vertex data sits in parallel arrays that share one index, and the current group and inset
 * are stamped on a vertex as it is added, so set them before building a part. The weighting
 * functions work on plain positions and need no KitMesh.
 */
#include "content/sister/KitMesh.h"
#include <algorithm>
#include <cmath>

namespace Tovrin::Kit {

namespace {
constexpr float Pi = 3.14159265f;
}

// Appends to all the per-vertex arrays together so that one index fits them all; pushing to v
// alone would shift the rest. The zero stored in exact tells Finish to keep the normal computed
// from the triangles.
uint32_t KitMesh::Add(const Vec3& p, const Vec3& outward, const Color& col) {
    v.push_back(p);
    hint.push_back(outward);
    c.push_back(col);
    exact.push_back(Vec3(0));
    groups.push_back(group);
    insets.push_back(inset);
    return uint32_t(v.size() - 1);
}

// The given normal serves twice: as the winding hint and as the value Finish writes over the
// computed normal.
uint32_t KitMesh::AddExact(const Vec3& p, const Vec3& normal, const Color& col) {
    uint32_t i = Add(p, normal, col);
    exact[i] = normal;
    return i;
}

void KitMesh::Tri(uint32_t a, uint32_t b, uint32_t cc, int sub) {
    // A repeated index gives a triangle without area. Loft relies on this drop when two poles
    // follow each other.
    if (a == b || b == cc || a == cc) return;
    Vec3 f = glm::cross(v[b] - v[a], v[cc] - v[a]);
    // If the face normal opposes the summed hints of its corners, swapping two corners turns it
    // round, so callers may pass them in either order. Hints that cancel out leave the order as
    // given.
    if (glm::dot(f, hint[a] + hint[b] + hint[cc]) < 0) std::swap(b, cc);
    // Sub-meshes appear on demand: using sub 2 while only list 0 exists also creates an empty list
    // 1. sub must not be negative.
    if (size_t(sub) >= subs.size()) subs.resize(size_t(sub) + 1);
    auto& s = subs[size_t(sub)];
    s.push_back(a);
    s.push_back(b);
    s.push_back(cc);
}

// Splits along the diagonal a to cc, so the corners must run round the outline. Each half settles
// its own winding.
void KitMesh::Quad(uint32_t a, uint32_t b, uint32_t cc, uint32_t d, int sub) {
    Tri(a, b, cc, sub);
    Tri(a, cc, d, sub);
}

uint32_t KitMesh::Loft(const std::vector<std::vector<Vec3>>& rings, const Vec3& inside, int sub, const Color& col,
                       bool openStart, bool openEnd) {
    uint32_t first = uint32_t(v.size());
    std::vector<std::vector<uint32_t>> ids;
    for (size_t i = 0; i < rings.size(); ++i) {
        const auto& r = rings[i];
        Vec3 centre(0);
        for (auto& p : r) centre += p;
        // The max only avoids dividing by zero for an empty ring, which adds no vertices anyway.
        centre /= float(std::max<size_t>(r.size(), 1));
        std::vector<uint32_t> row;
        for (auto& p : r) {
            Vec3 out = p - centre;
            // A one-point ring is its own centre, so p - centre would be zero and give no
            // direction. Ring 0 looks at ring 1, later poles at the ring before them, so a pole
            // needs a neighbour with points in it.
            if (r.size() == 1) {
                // A pole points away from the next ring.
                const auto& nb = rings[i == 0 ? 1 : i - 1];
                Vec3 nc(0);
                for (auto& q : nb) nc += q;
                nc /= float(nb.size());
                out = p - nc;
            }
            // Last resort when the point lies on the centre it was measured from: point away from
            // the inside hint.
            if (glm::dot(out, out) < 1e-12f) out = p - inside;
            row.push_back(Add(p, out, col));
        }
        ids.push_back(std::move(row));
    }
    // A pole and a ring are joined by a fan, two rings of equal size by a band of quads, with %
    // closing the loop from the last point to the first. Neighbours of different sizes above one
    // match no branch and get no faces between them.
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        const auto& a = ids[i];
        const auto& b = ids[i + 1];
        if (a.size() == 1 && b.size() > 1) {
            for (size_t j = 0; j < b.size(); ++j) Tri(a[0], b[j], b[(j + 1) % b.size()], sub);
        } else if (b.size() == 1 && a.size() > 1) {
            for (size_t j = 0; j < a.size(); ++j) Tri(a[j], a[(j + 1) % a.size()], b[0], sub);
        } else if (a.size() == b.size()) {
            size_t n = a.size();
            for (size_t j = 0; j < n; ++j) Quad(a[j], a[(j + 1) % n], b[(j + 1) % n], b[j], sub);
        }
    }
    (void)openStart;
    (void)openEnd;
    return first;
}

eng::MeshPtr KitMesh::Finish(const char* name) const {
    auto m = std::make_shared<eng::Mesh>(name);
    m->SetVertices(v);
    m->SetColors(c);
    m->SetSubMeshCount(int(subs.size()));
    for (size_t s = 0; s < subs.size(); ++s) m->SetTriangles(subs[s], int(s), false);
    // Must come before the exact normals are written, since it would overwrite them.
    m->RecalculateNormals();
    bool any = false;
    for (auto& e : exact) any |= glm::dot(e, e) > 0.f;
    if (any) {
        auto& n = m->EditNormals();
        for (size_t i = 0; i < n.size() && i < exact.size(); ++i)
            if (glm::dot(exact[i], exact[i]) > 0.f) n[i] = exact[i];
        m->MarkModified();
    }
    m->RecalculateBounds();
    return m;
}

// Quarter-circle profile at both ends. With e = 0.12, t = 0.06 gives u = 0.5 and a result of
// sqrt(0.75), about 0.87; t = 0 gives 0 and t = 0.12 already gives 1. The max keeps rounding from
// handing sqrt a negative number.
float Capped(float t, float e) {
    if (t < e) {
        float u = 1.f - t / e;
        return std::sqrt(std::max(0.f, 1.f - u * u));
    }
    if (t > 1.f - e) {
        float u = 1.f - (1.f - t) / e;
        return std::sqrt(std::max(0.f, 1.f - u * u));
    }
    return 1.f;
}

uint32_t Tube(KitMesh& m, const TubeDesc& s, int sub, const Color& col) {
    std::vector<std::vector<Vec3>> rings;
    Vec3 inside = s.centre(0.5f);
    int flip = 0;
    for (int i = 0; i <= s.rings; ++i) {
        float t = float(i) / float(s.rings);
        Vec3 c = s.centre(t);
        float rs = s.side(t), rf = s.front(t);
        // With both radii gone the ring shrinks to one point, which Loft treats as a pole and
        // closes with a fan. A full ring here would stack vertices on one spot.
        if (rs <= 1e-5f && rf <= 1e-5f) {
            rings.push_back({s.shape ? s.shape(t, 0.f, c) : c});
            continue;
        }
        // Keep the cross-section square to the path.
        Vec3 dir = s.centre(std::min(1.f, t + 0.01f)) - s.centre(std::max(0.f, t - 0.01f));
        Vec3 fa = s.frontAxis, sa = s.sideAxis;
        if (glm::dot(dir, dir) > 1e-10f) {
            dir = glm::normalize(dir);
            // Removes the part of the side axis that runs along the path, then takes the front
            // axis square to both. The side axis must not be parallel to the path, or nothing is
            // left to normalise.
            sa = glm::normalize(sa - dir * glm::dot(sa, dir));
            fa = glm::normalize(glm::cross(dir, sa));
            // Which way "front" points is settled once, at the first ring: deciding it per
            // ring would twist a path that curves round (a bob round the head).
            if (flip == 0) flip = glm::dot(fa, s.frontAxis) < 0 ? -1 : 1;
            fa *= float(flip);
        }
        std::vector<Vec3> ring;
        for (int j = 0; j < s.segments; ++j) {
            float a = 2.f * Pi * float(j) / float(s.segments);
            // Angle 0 lies on the side axis and a quarter turn on the front axis; shape receives
            // this same angle.
            Vec3 p = c + sa * (std::cos(a) * rs) + fa * (std::sin(a) * rf);
            if (s.shape) p = s.shape(t, a, p);
            ring.push_back(p);
        }
        rings.push_back(std::move(ring));
    }
    return m.Loft(rings, inside, sub, col);
}

uint32_t Ellipsoid(KitMesh& m, const Vec3& centre, const Vec3& r, const eng::Quat& rot, int nr, int ns, int sub,
                   const Color& col) {
    std::vector<std::vector<Vec3>> rings;
    for (int i = 0; i <= nr; ++i) {
        // Latitude runs from -90 to 90 degrees: with nr = 4, ring 1 lies at -45 and ring 2 on the
        // equator. The two ends become single-point poles.
        float lat = -Pi / 2 + Pi * float(i) / float(nr);
        if (i == 0 || i == nr) {
            rings.push_back({centre + rot * Vec3(0, std::sin(lat) * r.y, 0)});
            continue;
        }
        std::vector<Vec3> ring;
        for (int j = 0; j < ns; ++j) {
            float lon = 2.f * Pi * float(j) / float(ns);
            Vec3 p(std::cos(lat) * std::sin(lon) * r.x, std::sin(lat) * r.y, std::cos(lat) * std::cos(lon) * r.z);
            ring.push_back(centre + rot * p);
        }
        rings.push_back(std::move(ring));
    }
    return m.Loft(rings, centre, sub, col);
}

eng::BoneWeight WeightOne(const Vec3& p, const std::vector<BoneSeg>& bones, float sharpness, float inset) {
    struct Pick {
        int bone;
        float w;
    } best[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    for (const auto& b : bones) {
        Vec3 ab = b.b - b.a;
        float len2 = glm::dot(ab, ab);
        // Nearest point on the segment as a share of its length, held to 0..1. A bone without
        // length counts as a point at its start.
        float t = len2 > 1e-12f ? std::clamp(glm::dot(p - b.a, ab) / len2, 0.f, 1.f) : 0.f;
        float d = std::max(glm::length(p - (b.a + ab * t)) - inset, 0.f);
        // The small offset keeps the weight finite on the bone itself. At sharpness 4, doubling d
        // + 0.004 divides the weight by 16.
        float w = 1.f / std::pow(d + 0.004f, sharpness);
        for (int k = 0; k < 4; ++k)
            if (w > best[k].w) {
                // best stays sorted from strongest to weakest. Shifting from the back keeps
                // entries from being overwritten before they move, and the strict comparison lets
                // the earlier bone win a tie.
                for (int j = 3; j > k; --j) best[j] = best[j - 1];
                best[k] = {b.index, w};
                break;
            }
    }
    float sum = best[0].w + best[1].w + best[2].w + best[3].w;
    if (sum <= 0) sum = 1;
    // Small influences only cost skinning work: drop those under 2 %.
    float keep[4];
    float kept = 0;
    for (int k = 0; k < 4; ++k) {
        keep[k] = best[k].w / sum >= 0.02f ? best[k].w : 0.f;
        kept += keep[k];
    }
    // The kept weights are scaled back to a sum of 1: shares 0.90, 0.09 and 0.01 become about
    // 0.909, 0.091 and 0. Without bones nothing is kept, and the 1 here lets the weights come out
    // as zero instead of dividing by zero.
    if (kept <= 0) kept = 1;
    eng::BoneWeight bw;
    bw.boneIndex0 = best[0].bone;
    bw.boneIndex1 = best[1].bone;
    bw.boneIndex2 = best[2].bone;
    bw.boneIndex3 = best[3].bone;
    bw.weight0 = keep[0] / kept;
    bw.weight1 = keep[1] / kept;
    bw.weight2 = keep[2] / kept;
    bw.weight3 = keep[3] / kept;
    return bw;
}

// Passes no inset, so distances count from the vertex itself; clothes that should bend with the
// skin under them need WeightOne with their inset.
void WeightFromBones(const std::vector<Vec3>& verts, const std::vector<BoneSeg>& bones,
                     std::vector<eng::BoneWeight>& out, float sharpness) {
    out.resize(verts.size());
    for (size_t i = 0; i < verts.size(); ++i) out[i] = WeightOne(verts[i], bones, sharpness);
}

} // namespace Tovrin::Kit
