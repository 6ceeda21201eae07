// The work of cutting a car's body to what shows from the passenger seat (both of the
// eye's reaches, as the game does it on its own thread when a lesson starts), for one car.
// The argument is the car's index. For the figure run it pinned, e.g.
//   taskset -c 2,3 build/tovrin_bench --benchmark_filter=CockpitCut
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
