// "showroom": the stored car with the stored sister standing beside it on a
// slowly turning stage in soft afternoon light, to look at each car and
// sister. Keys: Left/Right the car, Up/Down the sister, S seats her in the
// car or stands her up again, Space stops or starts the turning, C moves the
// camera to the passenger's eye, Escape quits.
#include "content/CityKit.h"
#include "content/cars/Cars.h"
#include "content/sister/Sisters.h"
#include "engine/core/Time.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/car/CarRig.h"
#include "game/car/DashDials.h"
#include "game/core/GameSettings.h"
#include "game/menu/Turntable.h"
#include "game/sister/SisterAvatar.h"

using namespace eng;
using namespace Tovrin;

namespace {

// Holds the display's state in a few fields. The keys and the script command change these, then
// Show() applies the car, the sister, the pose and the view again. A new index, standing or inside
// has no effect until Show() runs, while spinning is read by Update() each frame.
class Showroom : public Component {
public:
    Ref<CarRig> rig;
    Ref<Transform> stage;
    Ref<Camera> cam;
    // Degrees per second: at 12 a full turn takes 30 s.
    float spinSpeed = 12.f;
    bool spinning = true;
    bool standing = true;
    bool inside = false;
    int carIndex = 0, girlIndex = 0;

    // Starts from the stored choice. Browsing changes the local indices, and this class does not
    // write them back to GameSettings.
    void Start() override {
        carIndex = GameSettings::SelectedCar();
        girlIndex = GameSettings::SelectedGirl();
        Show();
    }

    void Show() {
        if (!rig) return;
        int cars = int(rig->cars->cars.size()), girls = int(rig->girls->girls.size());
        // Wraps in both directions. C++ keeps the sign in a remainder, so with 5 cars index -1
        // gives -1, then 4 after adding 5, and index 5 gives 0. Both catalogues must have at least
        // one entry, as a remainder by zero is undefined.
        carIndex = (carIndex % cars + cars) % cars;
        girlIndex = (girlIndex % girls + girls) % girls;
        // Apply() goes first because the dials, Pose() and Aim() all read the rig's current car or
        // avatar.
        rig->Apply(carIndex, girlIndex);
        DashDials::Build(rig->transform(), rig->Car(), nullptr);
        Pose();
        Aim();
    }

    // She stands on the car's left, turned half towards the camera, or sits at the wheel.
    void Pose() {
        SisterAvatar* av = rig->Avatar();
        const CarDef* car = rig->Car();
        if (!av || !car) return;
        if (!standing) {
            av->Showroom(false);
            rig->SeatAvatar();
            return;
        }
        // Climbs from the avatar to its ancestor directly under the rig, so the local position set
        // below is measured in the car's space and whatever holds the avatar moves with it.
        Transform* t = av->transform();
        while (t->parent() && t->parent() != rig->transform()) t = t->parent();
        const float side = -1.f;
        // For a car 1.8 wide and 4 long this gives x = -(0.9 + 0.42) = -1.32 and z = 1.04. The
        // sign of side also picks the yaw, so she faces the matching way on either side.
        t->SetLocalPositionAndRotation(Vec3((car->size.x * 0.5f + 0.42f) * side, 0, car->size.z * 0.26f),
                                       math::Euler(0, side >= 0 ? 108.f : -108.f, 0));
        av->Showroom(true);
    }

    void Aim() {
        if (!cam || !rig || !rig->Car()) return;
        if (inside) {
            // The camera is not a child of the stage and is placed just when Aim() runs, so a
            // turning stage would carry the car away from it. The stage is reset before the eye
            // point is worked out from the rig's transform. Leaving the inside view does not start
            // the turning again.
            spinning = false;
            stage->SetRotation(Quat(1, 0, 0, 0));
            cam->fieldOfView = 62.f;
            cam->transform()->SetPosition(rig->transform()->TransformPoint(rig->Car()->passengerEye));
            cam->transform()->SetRotation(rig->transform()->rotation() * math::Euler(8, -52, 0));
            return;
        }
        cam->fieldOfView = 34.f;
        // The outside view hangs at a fixed world offset from the stage, about (4.84, 2.86, 6.6),
        // so the car turns in front of it.
        Vec3 target = stage->position();
        cam->transform()->SetPosition(target + Vec3(4.4f, 2.6f, 6.0f) * 1.1f);
        cam->transform()->LookAt(target + Vec3(0, 0.75f, 0));
    }

    void Update() override {
        if (Input::GetKeyDown(Key::Escape)) Engine::Quit();
        // Gathers the key presses so that several in one frame cause a single Show().
        bool changed = false;
        if (Input::GetKeyDown(Key::RightArrow)) ++carIndex, changed = true;
        if (Input::GetKeyDown(Key::LeftArrow)) --carIndex, changed = true;
        if (Input::GetKeyDown(Key::UpArrow)) ++girlIndex, changed = true;
        if (Input::GetKeyDown(Key::DownArrow)) --girlIndex, changed = true;
        if (Input::GetKeyDown(Key::S)) standing = !standing, changed = true;
        if (Input::GetKeyDown(Key::C)) inside = !inside, changed = true;
        if (Input::GetKeyDown(Key::Space)) spinning = !spinning;
        // Runs before the turn below because Aim() may clear spinning: on going inside, the stage
        // then keeps its reset rotation in this same frame.
        if (changed) Show();
        if (spinning && stage) stage->Rotate(Vec3(0, spinSpeed * Time::deltaTime(), 0));
    }
};

GameObject* Shape(const std::string& name, PrimitiveType type, Vec3 pos, Vec3 scale, const MaterialPtr& mat) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetLocalPosition(pos);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->SetMesh(Primitives::GetMesh(type));
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
    return go;
}

void BuildShowroom() {
    RenderSettings::ambientSkyColor = Color(0.66f, 0.72f, 0.84f);
    RenderSettings::ambientEquatorColor = Color(0.62f, 0.6f, 0.58f);
    RenderSettings::ambientGroundColor = Color(0.45f, 0.42f, 0.38f);

    Camera* cam = Kit::MainCamera(0.05f, 300.f);

    Kit::Sun({42.f, 215.f, 0.f}, Color(1.f, 0.95f, 0.86f), 1.1f, LightShadows::Soft, 0.55f);
    auto grass = Material::Create("Standard");
    grass->SetColor(Color(0.52f, 0.74f, 0.38f));
    Shape("Ground", PrimitiveType::Plane, Vec3(0), Vec3(8, 1, 8), grass);
    auto floor = Material::Create("Standard");
    floor->SetColor(Color(0.78f, 0.8f, 0.86f));
    floor->SetFloat("_Glossiness", 0.2f);

    // No scale is set here. The plate carries its own and is a sibling of the car, so its 6.4 does
    // not stretch the car.
    GameObject* stage = GameObject::Create("Turntable");
    // Start with the sister's side towards the camera.
    stage->transform()->SetRotation(math::Euler(0, 150.f, 0));
    GameObject* plate = Shape("Stage", PrimitiveType::Cylinder, Vec3(0, 0.02f, 0), Vec3(6.4f, 0.02f, 6.4f), floor);
    plate->transform()->SetParent(stage->transform(), false);
    GameObject* car = GameObject::Create("Showroom Car", stage->transform());
    car->transform()->SetLocalPosition(Vec3(0, 0.04f, 0));
    auto* rig = car->AddComponent<CarRig>();
    // The rig keeps pointers, so the catalogues must outlive it. Show() reads their sizes through
    // these.
    rig->cars = &CarsCatalog();
    rig->girls = &SisterCatalog();
    rig->lookTarget = cam->transform();

    // The garage's own two soft lights, from the same builder.
    GarageLook::Create(car)->Set(true, Vec3(1.f));

    auto* show = GameObject::Create("Showroom")->AddComponent<Showroom>();
    // These must be set before Start() runs, since Show() does nothing without a rig.
    show->rig = rig;
    show->stage = stage->transform();
    show->cam = cam;
}

SceneRegistration reg("showroom", &BuildShowroom);

// `showroom car N | girl N | sit | stand | inside | outside | spin | still | turn DEGREES`:
// what the keys do, for scripts.
AutomationCommand showroomCommand("showroom", [](const std::string& args, std::string& error) {
    // Looked up on each call: the command is registered at static initialisation, before a scene
    // exists.
    Showroom* s = FindObjectOfType<Showroom>();
    if (!s) return error = "showroom: not in the showroom scene", false;
    // "car 3" splits into "car" and "3". Without a space, find() returns npos, so the whole text
    // is the word and rest is empty.
    std::string word = args.substr(0, args.find(' '));
    std::string rest = args.size() > word.size() ? args.substr(word.size() + 1) : std::string();
    // An empty or non-numeric rest gives 0, so "car" alone picks the first car. Show() wraps
    // numbers out of range, so "car -1" picks the last.
    int n = std::atoi(rest.c_str());
    if (word == "car") s->carIndex = n;
    else if (word == "girl") s->girlIndex = n;
    else if (word == "sit" || word == "stand") s->standing = word == "stand";
    else if (word == "inside" || word == "outside") s->inside = word == "inside";
    else if (word == "spin" || word == "still") {
        // Returns without Show(), as Update() reads the flag itself.
        s->spinning = word == "spin";
        return true;
    } else if (word == "turn") {
        // Stops the turning so that the angle holds. The angle is absolute: "turn 90" twice still
        // leaves the stage at 90.
        s->spinning = false;
        s->stage->SetRotation(math::Euler(0, float(std::atof(rest.c_str())), 0));
    } else
        return error = "showroom needs car N, girl N, sit, stand, inside, outside, spin, still or turn DEGREES", false;
    s->Show();
    return true;
});

} // namespace
