/*
 * Keeps one list of the enabled lights, in the order they were enabled, with a flag in each light
 * so that a repeated enable or disable changes nothing.
 */
#include "engine/render/Light.h"
#include <algorithm>

namespace eng {

namespace {
std::vector<Light*>& Registry() {
    static std::vector<Light*> v;
    return v;
}
} // namespace

const std::vector<Light*>& Light::All() { return Registry(); }

void Light::OnEnable() {
    if (registered) return;
    Registry().push_back(this);
    registered = true;
}

void Light::OnDisable() {
    if (!registered) return;
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    registered = false;
}

// A light destroyed while still enabled would otherwise leave a dangling pointer in the list.
Light::~Light() { Light::OnDisable(); }

} // namespace eng
