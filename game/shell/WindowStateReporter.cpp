/*
 * Sends a window's id to the bridge once per showing: Bind and OnEnable raise pending, Report
 * lowers it, and Update retries while state is still 0.
 */
#include "game/shell/WindowStateReporter.h"
#include "game/shell/Constant.h"

namespace Tovrin {

WindowStateReporter* WindowStateReporter::Bind(eng::GameObject* window, int id) {
    if (!window) return nullptr;
    auto* r = window->GetOrAddComponent<WindowStateReporter>();
    r->state = id;
    // A window already on screen reports now; a hidden one waits for OnEnable.
    r->pending = window->activeInHierarchy();
    r->Report();
    return r;
}

void WindowStateReporter::OnEnable() {
    pending = true;
    Report();
}

void WindowStateReporter::OnDisable() { pending = false; }

void WindowStateReporter::Update() {
    if (pending) Report();
}

void WindowStateReporter::Report() {
    if (!pending || state == 0) return;
    pending = false;
    if (Constant::instance) Constant::instance->changeState(state);
}

} // namespace Tovrin
