/*
 * Decides which voice pack feeds VoiceBank and reads packs from their folders in the background.
 * Apply checks the index, then either calls UseActive at once or starts a Preload. Update polls
 * the running loads and gives finished packs to Adopt, which calls UseActive if that pack is still
 * the chosen one. Until then, active can name a pack the bank does not hold yet.
 */
#include "game/voice/SisterVoiceSelector.h"
#include "engine/core/Math.h"
#include "game/core/GameSettings.h"
#include <chrono>

namespace Tovrin {

namespace {
// Packs read from disk, kept for the whole run (the bank's pack survives scene changes).
std::map<std::string, VoicePack>& Cache() {
    static std::map<std::string, VoicePack> cache;
    return cache;
}
} // namespace

void SisterVoiceSelector::Awake() {
    Instance = this;
    if (packs.empty()) packs = VoicePack::Generated();
    // Entries read earlier in this run are filled from the cache by folder, so a new scene need
    // not read them again.
    for (auto& p : packs)
        if (p.Unloaded())
            if (auto it = Cache().find(p.folder); it != Cache().end()) p = it->second;
    // Start reading the stored choice at once: the lesson's first line comes before Start.
    if (!applied) Apply(GameSettings::SelectedVoice());
}

void SisterVoiceSelector::Start() {
    Instance = this;
    if (!applied) Apply(GameSettings::SelectedVoice());
}

void SisterVoiceSelector::OnDestroy() {
    // A newer selector may have taken Instance already; destroying the old one must not clear it.
    if (Instance == this) Instance = nullptr;
}

void SisterVoiceSelector::Apply(int index) {
    applied = true;
    if (packs.empty()) {
        active = 0;
        VoiceBank::Clear();
        Switched.Invoke(0, "");
        return;
    }
    int last = int(packs.size()) - 1;
    // The lock test uses the requested index, before the cap. With four packs, an unlocked 5
    // becomes 3; a negative or locked index becomes 0.
    active = (index >= 0 && GameSettings::VoiceUnlocked(index)) ? std::min(index, last) : 0;
    if (packs[size_t(active)].Unloaded()) {
        Preload(active); // the bank switches when it has arrived
        return;
    }
    UseActive();
}

void SisterVoiceSelector::UseActive() {
    VoicePack& p = packs[size_t(active)];
    if (p.catalog || !p.clips.empty()) {
        // The bank uses these pointers only during the call and keeps clip handles and the label,
        // so packs may change later.
        VoiceBank::Use(p.catalog ? &*p.catalog : nullptr, &p.clips, p.label);
        Switched.Invoke(active, p.label);
    } else {
        VoiceBank::Use(nullptr, nullptr, p.label);
        Switched.Invoke(active, "");
    }
}

void SisterVoiceSelector::SetActive(int index) {
    if (!GameSettings::VoiceUnlocked(index)) return;
    Apply(index);
    // Stores active rather than index, so the saved value is the one after the cap.
    GameSettings::SetSelectedVoice(active);
    GameSettings::Flush();
}

void SisterVoiceSelector::Next() {
    if (packs.empty()) return;
    int n = int(packs.size());
    int cur = eng::math::Clamp(active, 0, n - 1);
    // With four packs and 2 active, this tries 3, 0, 1 and finally 2 itself.
    for (int k = 1; k <= n; ++k) {
        int i = (cur + k) % n;
        if (GameSettings::VoiceUnlocked(i)) {
            SetActive(i);
            return;
        }
    }
}

std::string SisterVoiceSelector::ActiveLabel() const {
    if (packs.empty()) return "";
    const VoicePack& p = packs[size_t(eng::math::Clamp(active, 0, int(packs.size()) - 1))];
    if (!p.catalog && p.clips.empty() && !p.Unloaded()) return "";
    return p.label;
}

void SisterVoiceSelector::Preload(int index) {
    if (index < 0 || index >= int(packs.size()) || !packs[size_t(index)].Unloaded() || pending.count(index)) return;
    pending[index] = VoicePack::LoadAsync(packs[size_t(index)].folder);
}

bool SisterVoiceSelector::Loading(int index) const { return pending.count(index) > 0; }
bool SisterVoiceSelector::AnyLoading() const { return !pending.empty(); }

void SisterVoiceSelector::Adopt(int index, VoicePack pack) {
    if (pack.label.empty()) pack.label = "语音";
    // The cache copy has to come before the move below, which empties pack.
    Cache()[pack.folder] = pack;
    packs[size_t(index)] = std::move(pack);
    if (index == active) UseActive();
}

void SisterVoiceSelector::Update() {
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        int index = it->first;
        VoicePack pack = it->second.get();
        // The entry leaves pending before Adopt raises events, so a listener asking AnyLoading no
        // longer counts this pack.
        it = pending.erase(it);
        // The list may have been replaced meanwhile: only the entry still waiting for this folder takes it.
        if (index < int(packs.size()) && packs[size_t(index)].Unloaded() && packs[size_t(index)].folder == pack.folder)
            Adopt(index, std::move(pack));
    }
    if (debugSwitch && packs.size() > 1 && eng::Input::GetKeyDown(debugKey)) Next();
}

} // namespace Tovrin
