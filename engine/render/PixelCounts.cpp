// Where the opaque world's pixels go (TOVRIN_PIXEL_COUNTS=1, for tuning): each opaque batch
// drawn under two queries, the fragments it rasterised (fragment shader invocations, which a
// software rasteriser counts before its depth test) and those that passed the depth test and
// were shaded (samples passed); then the batches drawn again with depth EQUAL and no writes,
// which finds the pixels each ends up owning. The toon outlines are counted too. Summed by
// mesh, material and program over the frames and printed when the process ends. Off, the
// draw loop tests one flag a batch.
#include "engine/render/detail/Pipeline.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace eng::pipeline {

namespace {
struct Row {
    double invocations = 0, passed = 0, owned = 0, triangles = 0, instances = 0;
};
struct Table {
    std::map<std::string, Row> rows;
    std::map<std::string, Row> outlines;
    Row sky;
    int frames = 0;
    ~Table() {
        if (frames == 0) return;
        std::vector<std::pair<std::string, Row>> sorted(rows.begin(), rows.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.second.invocations > b.second.invocations; });
        Row sum;
        for (auto& [k, r] : sorted) {
            sum.invocations += r.invocations;
            sum.passed += r.passed;
            sum.owned += r.owned;
            sum.triangles += r.triangles;
        }
        const double f = frames;
        std::fprintf(stderr, "pixel counts, a frame over %d frames (k = thousand)\n", frames);
        std::fprintf(stderr, "%-60s %9s %9s %9s %8s %7s\n", "mesh | material | program", "raster_k", "passed_k",
                     "owned_k", "tris", "inst");
        for (auto& [k, r] : sorted)
            std::fprintf(stderr, "%-60s %9.1f %9.1f %9.1f %8.0f %7.1f\n", k.c_str(), r.invocations / f / 1e3,
                         r.passed / f / 1e3, r.owned / f / 1e3, r.triangles / f, r.instances / f);
        std::fprintf(stderr, "%-60s %9.1f %9.1f %9.1f %8.0f\n", "all opaque", sum.invocations / f / 1e3,
                     sum.passed / f / 1e3, sum.owned / f / 1e3, sum.triangles / f);
        for (auto& [k, r] : outlines)
            std::fprintf(stderr, "%-60s %9.1f %9.1f %9s %8.0f\n", ("outline | " + k).c_str(), r.invocations / f / 1e3,
                         r.passed / f / 1e3, "-", r.triangles / f);
        std::fprintf(stderr, "%-60s %9.1f %9.1f %9s %8.0f\n", "sky", sky.invocations / f / 1e3, sky.passed / f / 1e3,
                     "-", sky.triangles / f);
    }
};
Table gTable;
unsigned gQueries[2] = {0, 0};
} // namespace

const bool pixelCountsOn = [] {
    const char* e = std::getenv("TOVRIN_PIXEL_COUNTS");
    return e && *e && *e != '0';
}();

std::string PixelCountLabel(const std::string& mesh, const std::string& mat, const shaders::Features& f, bool lit) {
    std::string p = lit ? (f.toon ? "toon" : "lit") : "unlit";
    if (f.shadows) p += " sh" + std::to_string(f.shadows);
    if (f.lightmap && !f.toon) p += f.vertexLightmap ? " lmv" : " lm";
    if (f.specular) p += " specular";
    if (f.texture) p += " tex";
    if (f.alphaTest) p += " cut";
    if (f.lights) p += " lights";
    return (mesh.empty() ? "?" : mesh) + " | " + (mat.empty() ? "?" : mat) + " | " + p;
}

void PixelCountBegin() {
    if (!gQueries[0]) glGenQueries(2, gQueries);
    glBeginQuery(GL_SAMPLES_PASSED, gQueries[0]);
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, gQueries[1]);
}

namespace {
void Read(double& passed, double& invocations) {
    glEndQuery(GL_SAMPLES_PASSED);
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    GLuint64 v[2] = {0, 0};
    glGetQueryObjectui64v(gQueries[0], GL_QUERY_RESULT, &v[0]);
    glGetQueryObjectui64v(gQueries[1], GL_QUERY_RESULT, &v[1]);
    passed += double(v[0]);
    invocations += double(v[1]);
}
} // namespace

void PixelCountEnd(const std::string& label, bool owned, double triangles, double instances) {
    Row& r = gTable.rows[label];
    if (owned) {
        double unused = 0;
        Read(r.owned, unused);
        return;
    }
    Read(r.passed, r.invocations);
    r.triangles += triangles;
    r.instances += instances;
}

void PixelCountOutlines(const std::string& mesh, bool end, double triangles) {
    if (!end) {
        PixelCountBegin();
        return;
    }
    Row& r = gTable.outlines[mesh];
    Read(r.passed, r.invocations);
    r.triangles += triangles;
}

void PixelCountSky(bool end, double triangles) {
    if (!end) {
        PixelCountBegin();
        return;
    }
    Read(gTable.sky.passed, gTable.sky.invocations);
    gTable.sky.triangles += triangles;
}

void PixelCountFrame() { ++gTable.frames; }

} // namespace eng::pipeline
