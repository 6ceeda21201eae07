#include "engine/scene/SceneSetting.h"
#include <algorithm>

namespace eng::detail {

namespace {
// Function-local so that switches defined as statics in other files can
// register during static initialisation, whatever the order.
std::vector<SceneSettingBase*>& Registry() {
    static std::vector<SceneSettingBase*> all;
    return all;
}
} // namespace

SceneSettingBase::SceneSettingBase() { Registry().push_back(this); }

SceneSettingBase::~SceneSettingBase() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void SceneSettingBase::ResetAll() {
    for (SceneSettingBase* s : Registry()) s->ResetSceneValue();
}

} // namespace eng::detail
