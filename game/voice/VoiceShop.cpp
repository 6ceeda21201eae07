/*
 * Runs the panel where voice packs are previewed, unlocked and chosen. Clicks wired to the cards
 * lead to Preview or Select; both work on the packs held by SisterVoiceSelector, and Refresh
 * redraws the cards from that selector and GameSettings, so the shop keeps no copy of which voice
 * is active or unlocked. Refresh runs again when the selector announces a switch or Update sees
 * fewer packs loading. Show asks for the packs to be preloaded, since a card whose pack is not
 * ready can be neither heard nor selected.
 */
#include "game/voice/VoiceShop.h"
#include "engine/core/Math.h"
#include "engine/platform/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/GameSettings.h"
#include "game/shell/Constant.h"
#include "game/voice/SisterVoiceSelector.h"
#include <memory>

namespace Tovrin {

// Copies the text character by character and swaps each {n} for values[n]; a doubled brace stands
// for one literal brace. With the values "p" and "q", the format "a {1} {{x}}" becomes "a q {x}".
std::string VoiceShop::Format(const std::string& format, const std::vector<std::string>& values) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
            out += '{', ++i;
        } else if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}', ++i;
        } else if (c == '{') {
            size_t end = format.find('}', i);
            if (end == std::string::npos || end == i + 1) return format;
            std::string digits = format.substr(i + 1, end - i - 1);
            // Three digits at most keep stoi within range, so it cannot throw on a long number.
            if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 3) return format;
            size_t k = size_t(std::stoi(digits));
            if (k >= values.size()) return format;
            out += values[k];
            // Leaves i on the closing brace; the loop's increment then steps past it.
            i = end;
        } else if (c == '}') {
            return format; // a lone closing brace
        } else {
            out += c;
        }
    }
    return out;
}

SisterVoiceSelector* VoiceShop::Selector() {
    if (!selector)
        selector = SisterVoiceSelector::Instance ? SisterVoiceSelector::Instance
                                                 : eng::FindObjectOfType<SisterVoiceSelector>();
    return selector.Get();
}

void VoiceShop::Awake() {
    if (!previewSource) previewSource = GetComponent<eng::AudioSource>();
    if (!previewSource) previewSource = gameObject()->AddComponent<eng::AudioSource>();
    previewSource->playOnAwake = false;
    previewSource->loop = false;
}

void VoiceShop::Wire() {
    // Start and Update both call this; the flag keeps each click from being subscribed twice.
    // Cards and buttons must therefore be assigned before the first call.
    if (wired) return;
    wired = true;
    eng::Ref<VoiceShop> self(this);
    if (entryButton)
        entryButton->onClick.Subscribe([self] {
            if (self) self->Show();
        });
    for (auto& card : cards) {
        if (!card) continue;
        int i = card->packIndex;
        if (card->previewButton)
            card->previewButton->onClick.Subscribe([self, i] {
                if (self) self->Preview(i);
            });
        if (card->selectButton)
            card->selectButton->onClick.Subscribe([self, i] {
                if (self) self->Select(i);
            });
    }
}

void VoiceShop::OnEnable() {
    eng::Ref<VoiceShop> self(this);
    // The token guards against a second subscription, and OnDisable zeroes it so the next enable
    // subscribes again.
    if (!switchedToken)
        switchedToken = SisterVoiceSelector::Switched.Subscribe([self](int, const std::string&) {
            if (!self) return;
            if (self->previewSource) self->previewSource->Stop();
            self->Refresh();
        });
    Refresh();
}

void VoiceShop::Start() {
    Wire();
    Refresh();
}

void VoiceShop::OnDisable() {
    SisterVoiceSelector::Switched.Unsubscribe(switchedToken);
    switchedToken = 0;
    Close();
}

bool VoiceShop::Shown() const { return panel && panel->activeSelf(); }

void VoiceShop::Show() {
    if (panel) panel->SetActive(true);
    // Every card's sample has to be read before it can be heard.
    if (SisterVoiceSelector* s = Selector())
        for (size_t i = 0; i < s->packs.size(); ++i) s->Preload(int(i));
    Refresh();
}

void VoiceShop::Close() {
    if (previewSource) previewSource->Stop();
    if (panel) panel->SetActive(false);
}

bool VoiceShop::Ready(int index) const {
    // A const method cannot call Selector(), which stores what it finds, so this falls back to the
    // instance without searching the scene.
    SisterVoiceSelector* s = selector ? selector.Get() : SisterVoiceSelector::Instance;
    return s && index >= 0 && index < int(s->packs.size()) && s->packs[size_t(index)].Ready();
}

bool VoiceShop::Owns(const eng::Component* item) const {
    if (!item) return false;
    auto inside = [&](const eng::GameObject* root) {
        if (!root) return false;
        // Walks up the parents, so a control nested at any depth under the root counts as inside.
        for (eng::Transform* t = item->transform(); t; t = t->parent())
            if (t == root->transform()) return true;
        return false;
    };
    return inside(panel.Get()) || (entryButton && inside(entryButton->gameObject()));
}

void VoiceShop::Refresh() {
    SisterVoiceSelector* s = Selector();
    std::string active = s ? s->ActiveLabel() : "";
    if (statusLabel) {
        statusLabel->text = Format(currentStatusFormat, {active});
        if (!GameSettings::SisterVoice()) statusLabel->text += mutedNotice;
    }
    for (auto& card : cards) {
        if (!card) continue;
        int i = card->packIndex;
        bool ready = Ready(i);
        bool unlocked = GameSettings::VoiceUnlocked(i);
        bool inUse = ready && unlocked && s && s->active == i;
        if (card->previewButton) card->previewButton->interactable = ready;
        // A locked pack stays selectable, because clicking it is what starts the advert that
        // unlocks it.
        if (card->selectButton) card->selectButton->interactable = ready && !inUse;
        if (card->selectedBadge) card->selectedBadge->SetActive(inUse);
        if (card->selectLabel) card->selectLabel->text = unlocked ? useText : claimText;
        if (card->rewardBadge) card->rewardBadge->SetActive(!unlocked);
        if (card->nameLabel && s && i >= 0 && i < int(s->packs.size())) {
            const VoicePack& p = s->packs[size_t(i)];
            card->nameLabel->text = s->Loading(i) ? p.label + LoadingText : p.label;
        }
    }
}

void VoiceShop::Preview(int index) {
    if (!Ready(index) || !previewSource) return;
    // Ready has already shown that a selector exists and that the pack's first clip is not null.
    SisterVoiceSelector* s = Selector();
    previewSource->Stop();
    previewSource->clip = s->packs[size_t(index)].clips.front();
    previewSource->volume = eng::math::Clamp01(GameSettings::SoundVolume());
    previewSource->Play();
    if (statusLabel) statusLabel->text = Format(previewStatusFormat, {s->packs[size_t(index)].label, s->ActiveLabel()});
}

void VoiceShop::Select(int index) {
    if (!Ready(index)) return;
    if (previewSource) previewSource->Stop();
    SisterVoiceSelector* s = Selector();
    if (GameSettings::VoiceUnlocked(index)) {
        s->SetActive(index);
        Refresh();
        return;
    }
    // Only the first report of a watched advert counts.
    auto done = std::make_shared<bool>(false);
    // The advert may end after the shop or the selector has gone. These references are tested in
    // the callback, while the unlock is saved either way.
    eng::Ref<VoiceShop> self(this);
    eng::Ref<SisterVoiceSelector> sel(s);
    Constant::Ensure()->openVideo([done, self, sel, index] {
        if (*done) return;
        *done = true;
        GameSettings::UnlockVoice(index);
        GameSettings::Flush();
        if (sel) sel->SetActive(index);
        if (self) self->Refresh();
    });
}

void VoiceShop::Update() {
    Wire();
    if (previewSource) previewSource->volume = eng::math::Clamp01(GameSettings::SoundVolume());
    if (closeOnEscape && Shown() && eng::Input::GetKeyDown(eng::Key::Escape)) Close();
    // Cards change once their packs have been read.
    SisterVoiceSelector* s = Selector();
    int loading = s ? s->LoadingCount() : 0;
    // A falling count means a pack has finished loading; a rising one just sets the new baseline.
    // From 4 to 3 the cards are redrawn, from 0 to 4 they are not.
    if (loading < wasLoading) Refresh();
    wasLoading = loading;
}

} // namespace Tovrin
