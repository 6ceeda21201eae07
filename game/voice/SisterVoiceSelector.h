#pragma once
// Owns the list of voice packs, loads the chosen one into the voice bank and
// remembers the choice. Pack 0 is always available; packs 1 to 3 are unlocked
// one by one. Packs read from disk load on a worker thread: the bank switches
// when the pack has arrived.
#include "engine/core/Event.h"
#include "engine/platform/Input.h"
#include "engine/scene/Component.h"
#include "game/voice/VoicePack.h"
#include <future>
#include <map>
#include <string>
#include <vector>

namespace Tovrin {

class SisterVoiceSelector : public eng::Component {
public:
    std::vector<VoicePack> packs;
    int active = 0;
    bool debugSwitch = false;
    eng::Key debugKey = eng::Key::F1;

    static inline SisterVoiceSelector* Instance = nullptr;
    // (index, label) after every change of pack.
    static inline eng::Event<int, const std::string&> Switched;

    void Apply(int index);
    void SetActive(int index);
    void Next();
    std::string ActiveLabel() const;

    // Starts reading a pack from its folder (the shop shows every pack's sample).
    void Preload(int index);
    // A pack is still on its way from disk.
    bool Loading(int index) const;
    bool AnyLoading() const;
    int LoadingCount() const { return int(pending.size()); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void UseActive();
    void Adopt(int index, VoicePack pack);
    std::map<int, std::shared_future<VoicePack>> pending;
    bool applied = false;
};

} // namespace Tovrin
