/*
 * Picks the start-up path from the store channel: show the legal notice and wait, or go straight
 * on. Initialize makes sure the start-up scene is the active one; its Start then asks the bridge
 * for the channel and reaches DownHealth either directly or through Later. Spinner and the
 * automation block at the end are independent of that flow.
 */
#include "game/shell/Health.h"
#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "game/core/GameSettings.h"
#include "game/localization/LocalizationManager.h"
#include "game/shell/Constant.h"

namespace Tovrin {

using namespace eng;

void Health::Initialize() {
    if (SceneManager::ActiveSceneName() != SceneName) SceneManager::LoadScene(SceneName);
}

namespace {
// A missing panel, child or text component is skipped, so a scene may leave out either label.
void SetChildLabel(GameObject* panel, const std::string& child, const std::string& text) {
    Transform* t = panel ? panel->transform()->Find(child) : nullptr;
    if (!t) return;
    if (auto* label = t->gameObject()->GetComponentInChildren<Text>(true)) label->text = text;
}
} // namespace

void Health::Start() {
    Constant* bridge = Constant::Ensure();
    std::string channel = bridge->getChannel();
    if (channel == "none" || channel == "overseas" || channel == "hwedu") {
        if (health) health->SetActive(false);
        DownHealth();
    } else {
        if (health) {
            health->SetActive(true);
            SetChildLabel(health, "Agency", "著作权人：" + bridge->getRuanZhu());
            SetChildLabel(health, "Software", "登记号：" + bridge->getSoftware());
        }
        StartRoutine(Later());
    }
    // Runs on both paths, since Start carries on after DownHealth. Only "overseas" gets English:
    // "none" and "hwedu" skip the notice but still use Chinese.
    std::string lang = channel == "overseas" ? LocalizationManager::english : LocalizationManager::chinese;
    PlayerPrefs::SetString(GameSettings::Keys::Lang, lang);
    LocalizationManager::GetInstance().setLang(lang);
}

Routine Health::Later() {
    co_await Seconds{NoticeSeconds};
    DownHealth();
}

void Health::DownHealth() { SceneManager::LoadScene(NextScene); }

bool Health::NoticeShown() const { return health && health->activeInHierarchy(); }

void Spinner::Update() {
    // An axis of almost no length has no direction to turn about, so the object stays still.
    if (glm::length(axis) < 0.01f) return;
    Transform* t = transform();
    // Multiplying on the right turns about the object's own axis. At -180 degrees per second, a
    // 0.5 second frame turns it by -90.
    t->SetLocalRotation(t->localRotation() * math::AngleAxis(degreesPerSecond * Time::deltaTime(), axis));
}

} // namespace Tovrin

// The "shell" block of the script's `state`: the shell language and whether the notice shows.
#include "engine/platform/Automation.h"
namespace Tovrin {
namespace {
eng::AutomationState shellState("shell", [](nlohmann::json& state) {
    Health* h = eng::FindObjectOfType<Health>();
    state["shell"] = {{"lang", eng::PlayerPrefs::GetString(GameSettings::Keys::Lang, "")},
                      {"notice", h && h->NoticeShown()}};
});
} // namespace
} // namespace Tovrin
