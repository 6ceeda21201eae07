// The work of cutting a car's body to what shows from the passenger seat (from the
// eye's whole reach, as the game does it on its own thread when a lesson starts), for one car.
// The argument is the car's index. For the figure run it pinned, e.g.
//   taskset -c 2,3 build/tovrin_bench --benchmark_filter=CockpitCut
// Measured 2026-12-26 on the shared machine (busy), pinned to 2 cores: 560-640 ms wall,
// about 210 ms on the calling thread, a car (Red Rocket keeps 3.0k of 11.4k triangles, Purple
// Storm 2.9k of 13.1k). It runs beside the lesson's first second; the car's own build on the
// game thread is unchanged.
// What the cut saves at the shake prank's peak (BM_PrankPeak/0, world at 640 x 360), main
// 6339a86 against the cut: 261.6M -> 248.0M instructions a frame (callgrind, -5 %); all
// opaque 37.1k -> 28.0k triangles, 1630k -> 1461k fragments rasterised (the same 212.5k
// pixels owned); the Red Rocket's two batches 11.2k triangles /
// 563k fragments -> 2.9k / 414k, its four tyres (42k fragments, none seen) left out.
#include <benchmark/benchmark.h>
#include "content/cars/CockpitCut.h"
#include "content/cars/Cars.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/car/CockpitCamera.h"

using namespace Tovrin;

namespace {

void BM_CockpitCut(benchmark::State& state) {
    eng::Engine::ResetForTests();
    eng::Engine::SetHeadless(true);
    const CarDef& def = CarsCatalog().cars[size_t(state.range(0))];
    eng::GameObject* body = def.bodyModel(nullptr);
    const eng::Mesh& mesh = *body->GetComponent<eng::MeshFilter>()->sharedMesh;
    int kept = 0;
    for (auto _ : state) {
        std::vector<uint8_t> seen(size_t(mesh.indexCount() / 3), 0);
        for (const EyeReach& r : CockpitCamera::EyeReaches(def.passengerEye)) {
            CockpitCut::Settings st;
            st.clipReach = r.clip;
            CockpitCut::Result found = CockpitCut::Visible(mesh, r.eyes, {}, st);
            for (size_t t = 0; t < seen.size(); ++t) seen[t] |= found.seen[t];
        }
        kept = int(std::count(seen.begin(), seen.end(), uint8_t(1)));
    }
    state.counters["triangles"] = double(mesh.indexCount() / 3);
    state.counters["kept"] = kept;
    eng::Destroy(body);
}

} // namespace

BENCHMARK(BM_CockpitCut)->Arg(0)->Arg(5)->Iterations(3)->Unit(benchmark::kMillisecond);
