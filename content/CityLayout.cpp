// The town of the lesson scene: ground, streets with markings, pavements,
// blocks of buildings, a petrol-station forecourt, a car-wash driveway and
// street furniture. Lesson objects live under the lesson roots, not here.
#include "content/CityModels.h"
#include "content/TovrinEnv.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"

namespace Tovrin {

using eng::Vec3;
using namespace Env;
namespace P = Kit::Paints;

namespace {

struct Rect {
    float x0, x1, z0, z1;
    float cx() const { return (x0 + x1) / 2; }
    float cz() const { return (z0 + z1) / 2; }
    float w() const { return x1 - x0; }
    float d() const { return z1 - z0; }
    bool Contains(float x, float z) const { return x > x0 && x < x1 && z > z0 && z < z1; }
};

// What lies on the ground and hides it, for the ground to leave out (see Ground below).
std::vector<Rect>* gCovers = nullptr;
// Those of them standing on y = 0, 1 cm above the ground's top (pavements, buildings).
std::vector<Rect>* gStanding = nullptr;

// Street surfaces: their colliders carry names starting with "Street" and
// their top is the driving surface at y = 0.
eng::GameObject* Paved(const std::string& name, eng::Transform* parent, Rect r, const Kit::Paint& paint) {
    if (gCovers) gCovers->push_back(r);
    return Kit::Block(name, parent, {r.cx(), -0.1f, r.cz()}, {r.w(), 0.2f, r.d()}, paint);
}

void Pavement(eng::Transform* parent, Rect r) {
    if (gCovers) gCovers->push_back(r);
    if (gStanding) gStanding->push_back(r);
    Kit::Block("Pavement", parent, {r.cx(), 0.06f, r.cz()}, {r.w(), 0.12f, r.d()}, P::Pavement, Kit::Solid::None);
}

// The land's collider is a metre thick; its look is a sheet seen from above (and under a
// building, a thin slab: a look that takes the building away shows it).
constexpr float GroundTop = -0.01f, GroundThickness = 1.f, SheetThickness = 0.02f;
// How far the ground runs on under the edges of what covers it.
constexpr float Margin = 0.3f;

// The ground under a building, drawn only while a look has taken the building away (the
// walls hide it otherwise). Its top is level with the streets, over the skirt under the walls.
class GroundUnderBuildings : public eng::Component {
public:
    struct Patch {
        eng::Ref<eng::GameObject> building, ground;
        bool shown = false;
    };
    std::vector<Patch> patches;

    void Add(eng::GameObject* building, const Rect& r, eng::Transform* root) {
        eng::GameObject* g = Kit::OwnPart("Ground Under " + building->name, root, {r.cx(), -SheetThickness / 2, r.cz()},
                                          {r.w(), SheetThickness, r.d()}, P::Base);
        g->GetComponent<eng::Renderer>()->SetEnabled(false);
        patches.push_back({building, g});
    }
    void Update() override {
        for (Patch& p : patches) {
            const bool show = !p.building || !p.building->activeInHierarchy();
            if (show == p.shown || !p.ground) continue;
            p.shown = show;
            if (auto* r = p.ground->GetComponent<eng::Renderer>()) r->SetEnabled(show);
        }
    }
};

// The open land all round, its top 1 cm below the streets so they never fight. Under the
// streets, pavements and buildings it would only be drawn to be hidden again, so its look is
// the land that nothing covers, kept a little way in under their edges (no crack between two
// of them can show through to nothing); its collider stays one slab.
// What stands on y = 0 leaves a slit 1 cm high over the ground's top at its edges. The ground
// runs on under it for Margin, which is all a view through the slit sees of it from close by;
// a glancing view from far off would see on past that, under it, where no ground is drawn: a
// strip of the ground's own paint, upright at the end of the margin, stops it.
void Skirt(eng::Transform* root, Rect r) {
    const float h = 0.02f, y = -h / 2;
    r = {r.x0 + Margin, r.x1 - Margin, r.z0 + Margin, r.z1 - Margin};
    if (r.x0 >= r.x1 || r.z0 >= r.z1) return;
    Kit::Part("Ground Skirt", root, {r.cx(), y, r.z0}, {r.w(), 0.f, h}, P::Base, Kit::Shape::Sheet, {-90, 0, 0});
    Kit::Part("Ground Skirt", root, {r.cx(), y, r.z1}, {r.w(), 0.f, h}, P::Base, Kit::Shape::Sheet, {-90, 180, 0});
    Kit::Part("Ground Skirt", root, {r.x0, y, r.cz()}, {r.d(), 0.f, h}, P::Base, Kit::Shape::Sheet, {-90, 90, 0});
    Kit::Part("Ground Skirt", root, {r.x1, y, r.cz()}, {r.d(), 0.f, h}, P::Base, Kit::Shape::Sheet, {-90, -90, 0});
}

void Ground(eng::Transform* root, Rect all, const std::vector<Rect>& covers, const std::vector<Rect>& standing) {
    for (const Rect& r : standing) Skirt(root, r);
    eng::GameObject* slab = Kit::Node("Ground", root, {all.cx(), GroundTop - GroundThickness / 2, all.cz()});
    auto* box = slab->AddComponent<eng::BoxCollider>();
    box->size = {all.w(), GroundThickness, all.d()};
    box->Refresh();
    std::vector<Kit::Area> hidden;
    for (const Rect& r : covers) hidden.push_back({r.x0, r.x1, r.z0, r.z1});
    for (const Kit::Area& a : Kit::Uncovered({all.x0, all.x1, all.z0, all.z1}, hidden, Margin)) {
        // A little over its neighbours: two pieces meeting edge to edge could let a pixel on
        // their seam through to nothing below.
        const float over = 0.02f;
        const Rect r{a.x0 - over, a.x1 + over, a.z0 - over, a.z1 + over};
        Kit::Block("Ground", root, {r.cx(), GroundTop, r.cz()}, {r.w(), 0.f, r.d()}, P::Base, Kit::Solid::None, 0.f,
                   Kit::Shape::Sheet);
    }
}

const Rect Streets[] = {
    {V1 - 5, V1 + 5, 12, 141},        // V1
    {V2 - 5, V2 + 5, 15, 138},        // V2
    {V3 - 5, V3 + 5, 12, 141},        // V3
    {-4, V2 + 5, H1 - 5, H1 + 5},     // H1, ends in the bend up into V2
    {-4, V3 + 5, H2 - 5, H2 + 5},     // H2
    {V1 - 5, V3 + 5, H3 - 5, H3 + 5}, // H3
};
const char* StreetNames[] = {"Street V1", "Street V2", "Street V3", "Street H1", "Street H2", "Street H3"};

bool InOtherStreet(float x, float z, int self) {
    for (int i = 0; i < 6; ++i)
        if (i != self && Streets[i].Contains(x, z)) return true;
    return false;
}

// Dashed centre line and solid edge lines of a street, left out where it crosses another.
void Markings(eng::Transform* parent, int s) {
    const Rect& r = Streets[s];
    bool alongZ = r.d() > r.w();
    float len = alongZ ? r.d() : r.w();
    for (float a = 2.f; a + 3.f < len; a += 6.f) {
        float mid = a + 1.5f;
        float x = alongZ ? r.cx() : r.x0 + mid;
        float z = alongZ ? r.z0 + mid : r.cz();
        if (InOtherStreet(x, z, s)) continue;
        Vec3 size = alongZ ? Vec3(0.15f, 0.01f, 3.f) : Vec3(3.f, 0.01f, 0.15f);
        Kit::Block("Lane Mark", parent, {x, 0.006f, z}, size, P::Marking, Kit::Solid::None);
    }
}

void StreetFurniture(eng::Transform* parent, Rect ring, float every, int seed) {
    // Trees and lamps along the outer edge of a block's pavement ring.
    int n = 0;
    for (float z = ring.z0 + 4; z < ring.z1 - 3; z += every, ++n) {
        Vec3 w{ring.x0 + 1.0f, 0.12f, z}, e{ring.x1 - 1.0f, 0.12f, z};
        if ((n + seed) % 3 == 0) {
            Models::Lamp(parent, w, 90);
            Models::Lamp(parent, e, -90);
        } else {
            Models::Tree(parent, w, 4.5f + float((n * 7 + seed) % 3));
            Models::Tree(parent, e, 4.f + float((n * 5 + seed) % 3));
        }
    }
}

} // namespace

void BuildCity(eng::Transform* root, CityMap* map) {
    // Furniture is static: its look joins the town's one mesh, its colliders stay.
    Kit::MergeInto furniture(root);
    std::vector<Rect> covers, standing;
    auto* underBuildings = root->gameObject()->AddComponent<GroundUnderBuildings>();
    auto building = [&](const std::string& name, Rect r, float h, const Kit::Paint& paint) {
        eng::GameObject* b = Models::Building(name, root, {r.cx(), 0, r.cz()}, {r.w(), h, r.d()}, paint);
        map->buildings.push_back(b);
        covers.push_back(r);
        standing.push_back(r);
        underBuildings->Add(b, r, root);
    };

    gCovers = &covers;
    gStanding = &standing;

    // The training yard and its five strips.
    Paved("Street Yard", root, {YardWest, YardEast, YardSouth, YardNorth}, P::Yard);
    for (int i = 1; i < 5; ++i)
        Kit::Block("Yard Line", root, {Strip(i) - StripWidth / 2, 0.006f, (YardSouth + YardNorth) / 2},
                   {0.15f, 0.01f, YardNorth - YardSouth - 4}, P::Yellow, Kit::Solid::None);
    for (float z = YardSouth + 2; z < YardNorth; z += 16) {
        Models::Lamp(root, {YardWest - 1.5f, 0, z}, 90);
    }

    for (int s = 0; s < 6; ++s) {
        Paved(StreetNames[s], root, Streets[s], P::Roads);
        Markings(root, s);
    }
    // Forecourt of the petrol station and the car-wash driveway.
    Paved("Street Station", root, {V2 + 5, 64, 36, 70}, P::Roads);
    Paved("Street Wash", root, {19, 25, H2 + 5, H3 - 5}, P::Roads);

    // Pavements: a ring inside every block edge, broken where a lot opens on a street.
    const Rect blocks[] = {
        {V1 + 5, V2 - 5, H1 + 5, H2 - 5}, // A
        {V1 + 5, V2 - 5, H2 + 5, H3 - 5}, // C
        {V2 + 5, V3 - 5, H2 + 5, H3 - 5}, // D
    };
    for (const Rect& b : blocks) {
        Pavement(root, {b.x0, b.x0 + Pave, b.z0, b.z1});
        Pavement(root, {b.x1 - Pave, b.x1, b.z0, b.z1});
        bool wash = b.x0 == V1 + 5 && b.z0 == H2 + 5;
        if (wash) {
            Pavement(root, {b.x0 + Pave, 19, b.z0, b.z0 + Pave});
            Pavement(root, {25, b.x1 - Pave, b.z0, b.z0 + Pave});
            Pavement(root, {b.x0 + Pave, 19, b.z1 - Pave, b.z1});
            Pavement(root, {25, b.x1 - Pave, b.z1 - Pave, b.z1});
        } else {
            Pavement(root, {b.x0 + Pave, b.x1 - Pave, b.z0, b.z0 + Pave});
            Pavement(root, {b.x0 + Pave, b.x1 - Pave, b.z1 - Pave, b.z1});
        }
        StreetFurniture(root, b, 11.f, int(b.x0 + b.z0));
    }
    // Block B holds the petrol station.
    Pavement(root, {V2 + 5, V2 + 5 + Pave, 12, 36});
    Pavement(root, {64, V3 - 5, 12, H2 - 5});
    Pavement(root, {V2 + 5, 64, 12, 15});
    Pavement(root, {V2 + 5, 64, H2 - 5 - Pave, H2 - 5});
    // Outer pavements round the town.
    Pavement(root, {-4, V1 - 5, H1 + 5, H2 - 5});
    Pavement(root, {-4, V1 - 5, H2 + 5, 141});
    Pavement(root, {-4, V2 + 5, 9, 15});
    Pavement(root, {V2 + 5, V3 + 8, 9, 12});
    Pavement(root, {V3 + 5, V3 + 8, 12, 141});
    Pavement(root, {V1 - 5, V3 + 8, H3 + 5, H3 + 8});

    gCovers = gStanding = nullptr;

    // Buildings (listed for looks that hide them).
    const Kit::Paint colours[] = {
        {"Building Cream", {0.86f, 0.8f, 0.66f, 1}}, {"Building Brick", {0.66f, 0.36f, 0.28f, 1}},
        {"Building Blue", {0.5f, 0.6f, 0.72f, 1}},   {"Building Mint", {0.6f, 0.76f, 0.66f, 1}},
        {"Building Grey", {0.62f, 0.62f, 0.64f, 1}},
    };
    int n = 0;
    auto fill = [&](Rect r, float depth) {
        // A row of houses along each long side of an inner block.
        for (float z = r.z0; z + 6 <= r.z1; z += 10.5f) {
            float z1 = std::min(z + 9.f, r.z1);
            float h = 6.f + float((n * 7) % 5) * 2.2f;
            building("Building " + std::to_string(n), {r.x0, r.x0 + depth, z, z1}, h, colours[n % 5]);
            ++n;
            if (r.w() > 2 * depth + 2) {
                h = 5.f + float((n * 3) % 4) * 2.5f;
                building("Building " + std::to_string(n), {r.x1 - depth, r.x1, z, z1}, h, colours[n % 5]);
                ++n;
            }
        }
    };
    fill({V1 + 5 + Pave + 0.5f, V2 - 5 - Pave - 0.5f, H1 + 5 + Pave + 0.5f, H2 - 5 - Pave - 0.5f}, 8.f);
    fill({V1 + 5 + Pave + 0.5f, 17.5f, H2 + 5 + Pave + 0.5f, H3 - 5 - Pave - 0.5f}, 4.5f);
    fill({26.5f, V2 - 5 - Pave - 0.5f, H2 + 5 + Pave + 0.5f, H3 - 5 - Pave - 0.5f}, 5.f);
    fill({V2 + 5 + Pave + 0.5f, V3 - 5 - Pave - 0.5f, H2 + 5 + Pave + 0.5f, H3 - 5 - Pave - 0.5f}, 7.f);
    fill({V3 + 8.5f, V3 + 22, 12, 141}, 12.f);
    building("Station Shop", {57, 63.5f, 60, 69.5f}, 4.f, colours[3]);
    building("Block B Offices", {V2 + 5 + Pave + 0.5f, 63.5f, 15.5f, 33}, 9.f, colours[4]);
    for (float x = -2; x < 78; x += 13) {
        building("Building " + std::to_string(n), {x, x + 11, -2, 8}, 7.f + float(n % 3) * 3, colours[n % 5]);
        ++n;
        building("Building " + std::to_string(n), {x, x + 11, 142, 152}, 6.f + float(n % 4) * 3, colours[n % 5]);
        ++n;
    }
    Ground(root, {-200, 320, -150, 290}, covers, standing);

    // A few benches and hydrants so the streets look lived in.
    Models::Bench(root, {V1 + 6.5f, 0.12f, 50}, 90);
    Models::Bench(root, {V2 - 6.5f, 0.12f, 100}, -90);
    Models::Bench(root, {V2 + 6.5f, 0.12f, 110}, 90);
    Models::Hydrant(root, {V1 + 6.2f, 0.12f, 60});
    Models::Hydrant(root, {V2 + 6.2f, 0.12f, 95});
    Models::Hydrant(root, {V3 - 6.2f, 0.12f, 100});

    // Parking markings live under "parkings" so other looks can switch them off: they keep
    // a mesh of their own instead of joining the town's.
    {
        Kit::MergeInto own(nullptr);
        eng::GameObject* parkings = eng::GameObject::Create("parkings", root);
        auto bayLines = [&](float x0, float z0, float z1, int bays, float width) {
            for (int i = 0; i <= bays; ++i)
                Kit::Block("Bay Line", parkings->transform(), {x0 + float(i) * width, 0.007f, (z0 + z1) / 2},
                           {0.12f, 0.01f, z1 - z0}, P::Marking, Kit::Solid::None);
        };
        // The parking lesson's row (strip 3) and the petrol-station bays.
        bayLines(Strip(3) - 7.5f, 62.f, 68.f, 5, 3.f);
        Kit::Block("Bay Back Line", parkings->transform(), {Strip(3), 0.007f, 68.f}, {15.f, 0.01f, 0.12f}, P::Marking,
                   Kit::Solid::None);
        // The final test's parking box (strip 4).
        bayLines(Strip(4) - 1.5f, 112.f, 118.f, 1, 3.f);
        Kit::Block("Bay Back Line", parkings->transform(), {Strip(4), 0.007f, 118.f}, {3.f, 0.01f, 0.12f}, P::Marking,
                   Kit::Solid::None);
        // Station: the pump bay lines and the parking spots on its west side.
        Kit::Block("Bay Line", parkings->transform(), {58, 0.007f, 49.5f}, {6.f, 0.01f, 0.12f}, P::Marking,
                   Kit::Solid::None);
        Kit::Block("Bay Line", parkings->transform(), {58, 0.007f, 52.5f}, {6.f, 0.01f, 0.12f}, P::Marking,
                   Kit::Solid::None);
        for (int i = 0; i < 3; ++i)
            Kit::Block("Bay Line", parkings->transform(), {50.5f, 0.007f, 38.f + 2.8f * float(i)}, {5.f, 0.01f, 0.12f},
                       P::Marking, Kit::Solid::None);
    }

    // The station's pumps and canopy (the canopy posts stand clear of the bay).
    for (float z : {47.8f, 54.2f}) {
        Kit::Block("Pump Island", root, {58, 0.1f, z}, {5.f, 0.2f, 1.f}, P::Kerb);
        Kit::Block("Pump", root, {58, 0.9f, z}, {0.7f, 1.4f, 0.5f}, P::PumpRed);
    }
    for (float x : {53.5f, 62.5f})
        for (float z : {45.5f, 56.5f}) Kit::Block("Canopy Post", root, {x, 2.25f, z}, {0.3f, 4.5f, 0.3f}, P::Metal);
    Kit::Block("Canopy", root, {58, 4.6f, 51}, {10.f, 0.3f, 12.f}, P::Canopy, Kit::Solid::None);

    // The car wash: two long walls, a roof and brushes, open at both ends.
    for (float x : {18.9f, 25.1f}) Kit::Block("Wash Wall", root, {x, 1.6f, 111}, {0.4f, 3.2f, 22}, P::Canopy);
    Kit::Block("Wash Roof", root, {22, 3.35f, 111}, {6.6f, 0.3f, 22}, P::Brush, Kit::Solid::None);
    for (float z : {105.f, 111.f, 117.f}) {
        Kit::Block("Brush", root, {19.6f, 1.3f, z}, {0.7f, 2.4f, 0.7f}, P::Brush, Kit::Solid::None, 0,
                   Kit::Shape::Cylinder);
        Kit::Block("Brush", root, {24.4f, 1.3f, z}, {0.7f, 2.4f, 0.7f}, P::Brush, Kit::Solid::None, 0,
                   Kit::Shape::Cylinder);
    }
}

} // namespace Tovrin
