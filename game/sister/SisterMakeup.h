#pragma once
// The sister tidies herself up: a small beauty tool (lipstick, blush brush,
// mascara, hairbrush or powder puff) shows up in front of her face and dabs
// there for a moment while she says she needs to fix herself. Sits on her model
// next to her SisterAvatar; nothing in the lesson starts it by itself (the
// automation script's `makeup N` does).
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Component.h"
#include "game/sister/MakeupHooks.h"
#include <array>
#include <functional>

namespace Tovrin {

class SisterMakeup : public eng::Component {
public:
    struct Tool {
        const char* name;
        eng::PrimitiveType shape;
        eng::Color color;
    };
    static const std::array<Tool, 5> Tools;
    static constexpr const char* Line = "等一下,让我整理一下.";
    static constexpr float Seconds = 2.4f;
    // Dresses each tool as what it is; found on her model when not set.
    eng::Ref<IMakeupTools> tools;

    eng::Ref<eng::GameObject> prop;

    bool Working() const { return working; }
    // The tool in use (clamped index), or -1 while idle.
    int Current() const { return working ? current : -1; }
    // Starts with tool which (clamped to 0..4); false while working or without an avatar head.
    bool Begin(int which);
    // Stops at once; whether an action was running.
    bool Interrupt();
    void OnDisable() override;

private:
    eng::Routine Act(int kind);
    void DropProp();
    bool working = false;
    int current = -1;
    int routine = -1;
    eng::MaterialPtr material;
};

} // namespace Tovrin
