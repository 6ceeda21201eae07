// The voice shop's layout (four cards in a row on a dark card), the lesson's
// voice objects, and "voice-shop": the shop on its own over a plain backdrop.
#include "content/VoiceShopScene.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/car/SisterPilot.h"
#include "game/hud/GameHUD.h"
#include "game/hud/HudHooks.h"
#include "game/voice/SisterVoice.h"
#include "game/voice/SisterVoiceSelector.h"
#include "game/voice/VoiceInput.h"
#include "game/voice/VoiceShop.h"

using namespace eng;

namespace Tovrin {

namespace {

// Lays out the voice shop and connects it to the voice selector, the car and the HUD.
// BuildVoiceShop finds or makes the selector, makes sure it has packs, then builds one card per
// pack under a hidden panel and hands the pieces to a VoiceShop component. AddLessonVoice gives
// the car its voice objects and ties such a shop to the HUD's button. The "voice-shop" scene
// builds the same shop under its own canvas and shows it at once. The selector is the state they
// share, so each path looks for an existing one or creates it before the shop is built.
const Color CardColor(0.09f, 0.13f, 0.23f, 1.f);
const Color PackColor(0.14f, 0.20f, 0.33f, 1.f);
const Color Ink(1.f, 1.f, 1.f, 1.f);
const Color Muted(0.72f, 0.80f, 0.92f, 1.f);
const Color Gold(1.f, 0.82f, 0.18f, 1.f);
const Color Green(0.16f, 0.74f, 0.36f, 1.f);
const Color Blue(0.20f, 0.52f, 0.94f, 1.f);
const Color Slate(0.30f, 0.36f, 0.48f, 1.f);
// One accent a personality: cheerful, shy, bossy, sleepy.
const Color Accents[] = {Color(0.98f, 0.56f, 0.12f, 1.f), Color(0.94f, 0.44f, 0.66f, 1.f),
                         Color(0.86f, 0.22f, 0.27f, 1.f), Color(0.45f, 0.42f, 0.90f, 1.f)};
const char* const Blurbs[] = {"元气满满,说话像唱歌", "轻声细语,有点害羞", "说一不二,气场全开", "慢吞吞的,总想睡觉"};

// Takes any component, so texts, buttons and images are placed the same way. The object must carry
// a RectTransform, as the result is used without a test.
void Place(Component* c, float x0, float y0, float x1, float y1) {
    c->GetComponent<RectTransform>()->SetAnchorRect(x0, y0, x1, y1);
}

Text* Label(Transform* parent, const std::string& name, const std::string& text, int size, const Color& color, float x0,
            float y0, float x1, float y1, bool bold = false) {
    Text* t = ui::CreateText(parent, text, size, color, TextAnchor::MiddleCenter, Font::Chinese(), name);
    Place(t, x0, y0, x1, y1);
    t->resizeTextForBestFit = true;
    // size is the upper limit of the fitting, not a fixed size. The lower limit is 12 but never
    // above size: 40 may shrink to 12, while 10 would stay at 10.
    t->resizeTextMinSize = std::min(12, size);
    t->resizeTextMaxSize = size;
    if (bold) t->fontStyle = FontStyle::Bold;
    return t;
}

Button* Btn(Transform* parent, const std::string& name, const std::string& caption, const Color& color, float x0,
            float y0, float x1, float y1, int size = 22) {
    Button* b = ui::CreateButton(parent, name, caption, color, size, Font::Chinese());
    Place(b, x0, y0, x1, y1);
    if (auto* img = b->GetComponent<Image>()) img->SetSprite(Sprite::RoundedRect(16), Image::Type::Sliced);
    if (Text* t = b->GetComponentInChildren<Text>(true)) t->fontStyle = FontStyle::Bold;
    return b;
}

Image* Plate(Transform* parent, const std::string& name, const Color& color, float x0, float y0, float x1, float y1,
             int radius = 18) {
    Image* img = ui::CreatePanel(parent, color, name, radius);
    Place(img, x0, y0, x1, y1);
    return img;
}

// A row of speaker bars on the card, drawn from plates, in the pack's accent.
void Waves(Transform* parent, const Color& accent, int seed) {
    static const float heights[] = {0.35f, 0.7f, 1.f, 0.55f, 0.85f, 0.4f, 0.65f};
    for (int k = 0; k < 7; ++k) {
        // Bar heights are fractions of the card, at most 0.16. Centred on 0.69, the tallest bar
        // runs from 0.61 to 0.77, between the blurb's top at 0.58 and the name's bottom at 0.78.
        // The seed only shifts where the pattern starts: seed 0 begins with 0.35, seed 2 with 1.
        float h = heights[(k + seed) % 7] * 0.16f;
        float x = 0.2f + 0.09f * float(k);
        Image* bar = Plate(parent, "Wave", accent, x, 0.69f - h / 2, x + 0.05f, 0.69f + h / 2, 4);
        bar->raycastTarget = false;
    }
}

// The "speech recognition" switch at the foot of the shop.
void RecognitionRow(Transform* card) {
    // Made with an empty caption; write() fills it in, both now and after each click, so the text
    // is derived from the current setting and not kept as a second copy of it.
    Button* b = Btn(card, "speechButton", "", Slate, 0.30f, 0.04f, 0.70f, 0.12f, 20);
    Text* caption = b->GetComponentInChildren<Text>(true);
    auto write = [caption] {
        if (!caption) return;
        // Tested first, so that a missing model is reported whatever the setting says.
        if (!PhraseRecognizer::ModelInstalled()) caption->text = "语音识别:未安装(随机指令)";
        else caption->text = VoiceInput::SpeechRecognition() ? "语音识别:开启" : "语音识别:关闭(随机指令)";
    };
    write();
    // Read once, while the shop is being built; the click handler refreshes the caption but not
    // this flag.
    b->interactable = PhraseRecognizer::ModelInstalled();
    b->onClick.Subscribe([write] {
        // The setting has to flip before write() runs, since write() reads it back to choose the
        // caption.
        VoiceInput::SetSpeechRecognition(!VoiceInput::SpeechRecognition());
        write();
    });
}

} // namespace

// Returns the shop with its panel hidden; the caller either calls Show or gives it an entry
// button. Each call builds a new shop, but the selector is reused.
VoiceShop* BuildVoiceShop(Transform* canvas) {
    // Instance may still be unset although a selector exists in the scene, so a search comes
    // second and a new one is made only when both fail. Skipping the search could leave two
    // selectors.
    SisterVoiceSelector* selector = SisterVoiceSelector::Instance;
    if (!selector) selector = FindObjectOfType<SisterVoiceSelector>();
    if (!selector) selector = GameObject::Create("VoiceSelector")->AddComponent<SisterVoiceSelector>();
    // A selector made by a scene builder may not have woken yet: give it its packs now.
    if (selector->packs.empty()) selector->packs = VoicePack::Generated();

    // The shop lives on an object that stays active, so it can open its hidden panel.
    GameObject* holder = ui::CreateRect(canvas, "VoiceShop");
    // The dimming sheet is also the panel that gets switched off, so the card and all its contents
    // are parented under it and hide with it.
    Image* dim = ui::CreatePanel(holder->transform(), Color(0.f, 0.f, 0.f, 0.6f), "VoiceShopPanel");
    Image* card = Plate(dim->transform(), "VoiceShopCard", CardColor, 0.08f, 0.08f, 0.92f, 0.92f, 28);
    auto* shadow = card->gameObject()->AddComponent<Outline>();
    shadow->effectColor = Color(0.f, 0.f, 0.f, 0.35f);
    shadow->effectDistance = Vec2(0.f, -8.f);
    shadow->shadowOnly = true;
    Transform* c = card->transform();
    Label(c, "Title", "妹妹的声音", 40, Gold, 0.1f, 0.86f, 0.9f, 0.97f, true);

    auto* shop = holder->AddComponent<VoiceShop>();
    shop->selector = selector;
    shop->panel = dim->gameObject();
    shop->statusLabel = Label(c, "Status", "", 20, Muted, 0.05f, 0.79f, 0.95f, 0.86f);
    Button* close = Btn(c, "voiceShopClose", "×", Slate, 0.925f, 0.88f, 0.985f, 0.98f, 30);
    // Holds a Ref and tests it, so a late click does not reach a shop that is gone.
    close->onClick.Subscribe([ref = Ref<VoiceShop>(shop)] {
        if (ref) ref->Close();
    });

    int n = std::max<int>(4, int(selector->packs.size()));
    // The second test keeps i inside packs, so two packs give two cards and an empty list gives
    // none.
    for (int i = 0; i < n && i < int(selector->packs.size()); ++i) {
        // Each step is a card's width of 0.2225 plus a gap of 0.02. Card 0 spans 0.03 to 0.2525
        // and card 3 spans 0.7575 to 0.98, so four cards fill the row.
        float x0 = 0.03f + 0.2425f * float(i), x1 = x0 + 0.2225f;
        Image* pack = Plate(c, "VoiceCard" + std::to_string(i), PackColor, x0, 0.16f, x1, 0.77f, 22);
        Transform* p = pack->transform();
        // Accents and blurbs repeat after four, which must stay the length of both arrays.
        Color accent = Accents[i % 4];
        Plate(p, "Stripe", accent, 0.f, 0.9f, 1.f, 1.f, 22)->raycastTarget = false;
        auto* vc = pack->gameObject()->AddComponent<VoiceCard>();
        // The card remembers a position, not the pack itself, so the order of the selector's packs
        // has to stay as it was when the cards were built.
        vc->packIndex = i;
        vc->nameLabel = Label(p, "Name", selector->packs[size_t(i)].label, 26, Ink, 0.05f, 0.78f, 0.95f, 0.89f, true);
        Waves(p, accent, i * 2);
        Label(p, "Blurb", Blurbs[i % 4], 17, Muted, 0.06f, 0.47f, 0.94f, 0.58f);
        vc->previewButton = Btn(p, "previewButton" + std::to_string(i), "试听", Blue, 0.1f, 0.27f, 0.9f, 0.42f);
        vc->selectButton = Btn(p, "selectButton" + std::to_string(i), "使用", Green, 0.1f, 0.07f, 0.9f, 0.22f);
        vc->selectLabel = vc->selectButton->GetComponentInChildren<Text>(true);
        // Sits on the stripe's right part, while the reward badge takes the left up to 0.45, so
        // the two can show together without overlapping. Each has its caption as a child, so
        // switching the badge object switches both.
        Image* badge = Plate(p, "SelectedBadge", Gold, 0.62f, 0.9f, 0.98f, 0.99f, 12);
        Label(badge->transform(), "Text", "使用中", 16, Color(0.2f, 0.12f, 0.f, 1.f), 0.f, 0.f, 1.f, 1.f, true);
        vc->selectedBadge = badge->gameObject();
        Image* reward = Plate(p, "RewardBadge", Color(0.93f, 0.25f, 0.42f, 1.f), 0.02f, 0.9f, 0.45f, 0.99f, 12);
        Label(reward->transform(), "Text", "看广告", 16, Ink, 0.f, 0.f, 1.f, 1.f, true);
        vc->rewardBadge = reward->gameObject();
        // Added in pack order, so in this list a card's place equals its packIndex.
        shop->cards.push_back(vc);
    }
    RecognitionRow(c);
    // Comes last, so everything above is added while the panel is still active. The holder with
    // the VoiceShop component stays active.
    dim->gameObject()->SetActive(false);
    return shop;
}

// Either argument may be null: without a car the voice and input are skipped, without a HUD no
// shop is built. Voice, input and selector are added only where none is found, but the shop is
// built on every call, so call this once per HUD.
void AddLessonVoice(GameObject* car, GameHUD* hud) {
    if (car && !car->GetComponent<SisterVoice>()) car->AddComponent<SisterVoice>();
    // The player's push-to-talk input sits with her, unless the scene brought its own.
    if (car && !FindObjectOfType<IVoiceInput>(true))
        if (auto* pilot = car->GetComponentInChildren<SisterPilot>(true))
            pilot->gameObject()->AddComponent<VoiceInput>();
    // Stands before the HUD test, so a lesson without a HUD still gets a selector. BuildVoiceShop
    // runs the same lookup and picks this one up.
    if (!SisterVoiceSelector::Instance && !FindObjectOfType<SisterVoiceSelector>())
        GameObject::Create("VoiceSelector")->AddComponent<SisterVoiceSelector>();
    if (!hud) return;
    Transform* canvas = hud->transform();
    // Prefers the canvas the HUD belongs to, so the shop is laid out against the whole canvas;
    // with none found it goes under the HUD's own transform.
    if (auto* root = hud->GetComponentInParent<Canvas>(true)) canvas = root->transform();
    VoiceShop* shop = BuildVoiceShop(canvas);
    // The shop is left hidden here, and this button is its link to the HUD.
    shop->entryButton = hud->voiceShopButton;
}

namespace {

void BuildVoiceShopScene() {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color(0.42f, 0.70f, 0.93f, 1.f);
    GameObject* canvas = ui::CreateCanvas("Canvas");
    ui::CreateEventSystem();
    // Made before the shop, so that BuildVoiceShop's lookup has a selector to find.
    GameObject::Create("VoiceSelector")->AddComponent<SisterVoiceSelector>();
    // The panel comes back hidden, and this scene has no entry button, so it is opened directly.
    BuildVoiceShop(canvas->transform())->Show();
}

SceneRegistration reg("voice-shop", &BuildVoiceShopScene);

} // namespace

} // namespace Tovrin
