#pragma once
// The menu's pictures, drawn by code: icons ("uiart/..."), the reward wheel,
// the advert badge "ExtraUnlockVideo" and the spinner's arc. Every picture is
// also registered as a sprite resource under its name.
#include "engine/ui/Sprite.h"
#include <memory>
#include <string>

namespace Tovrin::MenuArt {

// "uiart/coin", "uiart/lock", "uiart/check", "uiart/day", "uiart/night",
// "uiart/sunny", "uiart/rainy", "uiart/career", "uiart/free", "uiart/city",
// "uiart/jungle", "uiart/gift", "uiart/gear", "uiart/play", "uiart/car",
// "uiart/sister", "uiart/wheel", "uiart/arc", "ExtraUnlockVideo".
std::shared_ptr<eng::Sprite> Get(const std::string& name);

// Starts painting every picture on a thread of its own, so that they are ready
// (or nearly) when the start-up screen and the menu ask for them. Once per run.
void PaintAhead();

} // namespace Tovrin::MenuArt
