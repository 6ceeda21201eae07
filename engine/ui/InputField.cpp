/*
 * Edits one line of UTF-8 text held in value, with the caret as a byte index that must stay on a
 * code point boundary. Selection or a press gives focus, OnUpdateSelected then applies typed text
 * and keys, and LateUpdate copies value to the text component and places the caret from its
 * layout. User edits end in Changed, which restarts the blink and notifies listeners. Activation
 * and deactivation also keep a focus count shared by all fields.
 */
#include "engine/ui/InputField.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include <SDL.h>
#include <cmath>

namespace eng {

namespace {
// Goes up and down only where a field's focused flag flips, so repeated calls can't unbalance it.
int gFocusedCount = 0;
}

bool InputField::AnyFocused() { return gFocusedCount > 0; }

// The limit counts code points, not bytes: "héllo" limited to 2 keeps "hé", which is 3 bytes. The
// caret is set again because the new text may be shorter.
void InputField::SetTextWithoutNotify(const std::string& t) {
    value = t;
    if (characterLimit > 0 && utf8::Length(value) > size_t(characterLimit)) {
        size_t i = 0;
        for (int n = 0; n < characterLimit && i < value.size(); ++n) utf8::Next(value, i);
        value.resize(i);
    }
    if (!focused) caret = value.size();
    SetCaretPosition(caret);
}

// Compares after the limit is applied, so text that is cut back to the old value raises no event.
void InputField::SetText(const std::string& t) {
    std::string before = value;
    SetTextWithoutNotify(t);
    if (value != before) onValueChanged.Invoke(value);
}

// Clamps to the text, then steps back over UTF-8 continuation bytes (top bits 10), so an index
// inside "é" moves to its start.
void InputField::SetCaretPosition(size_t b) {
    b = std::min(b, value.size());
    while (b > 0 && b < value.size() && (static_cast<unsigned char>(value[b]) >> 6) == 2) --b;
    caret = b;
    blinkStart = float(Time::unscaledTime());
}

void InputField::ActivateInputField() {
    if (focused || !IsInteractable()) return;
    // Set before selecting the object: OnSelect calls this method again, and the check above then
    // ends it.
    focused = true;
    ++gFocusedCount;
    caret = value.size();
    blinkStart = float(Time::unscaledTime());
    if (EventSystem* es = EventSystem::current())
        if (es->currentSelectedGameObject() != gameObject()) es->SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
    if (!focused) return;
    // The state is cleared before listeners run, so they see the field unfocused and a nested call
    // does nothing.
    focused = false;
    --gFocusedCount;
    onEndEdit.Invoke(value);
}

void InputField::OnDisable() {
    // Gives up focus first, so a disabled field doesn't keep AnyFocused true.
    DeactivateInputField();
    Selectable::OnDisable();
    if (caretImage) caretImage->SetEnabled(false);
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    ActivateInputField();
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    DeactivateInputField();
}

void InputField::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    // Must come before the caret is placed, since gaining focus moves the caret to the end.
    ActivateInputField();
    // Put the caret at the character boundary nearest the press.
    if (Text* t = textComponent.Get()) {
        RectTransform* rt = t->rectTransform();
        Vec2 local;
        if (rt && rt->ScreenPointToLocalPoint(e.position, local)) {
            const auto& l = t->CurrentLayout();
            size_t best = value.size();
            float bestD = 1e9f;
            for (const CaretStop& c : l.carets) {
                float d = std::fabs(c.x - local.x);
                if (d < bestD) bestD = d, best = c.byte;
            }
            SetCaretPosition(best);
        }
    }
}

void InputField::Changed() {
    blinkStart = float(Time::unscaledTime());
    onValueChanged.Invoke(value);
}

void InputField::Insert(const std::string& in) {
    std::string add;
    for (size_t i = 0; i < in.size();) {
        uint32_t cp = utf8::Next(in, i);
        if (cp < 0x20 || cp == 0x7F) continue; // one line: no control characters
        // Counts the text plus what was accepted so far: with a limit of 5 and 4 present, pasting
        // "ab" adds only "a".
        if (characterLimit > 0 && utf8::Length(value) + utf8::Length(add) >= size_t(characterLimit)) break;
        utf8::Append(add, cp);
    }
    if (add.empty()) return;
    value.insert(caret, add);
    caret += add.size();
    Changed();
}

// Removes a whole code point: in "aé" with the caret at 3, bytes 1 and 2 go and the caret becomes
// 1.
void InputField::Backspace() {
    if (caret == 0) return;
    size_t p = utf8::Prev(value, caret);
    value.erase(p, caret - p);
    caret = p;
    Changed();
}

// Finds the end of the next code point with a copy of the caret; the caret itself doesn't move.
void InputField::DeleteForward() {
    if (caret >= value.size()) return;
    size_t n = caret;
    utf8::Next(value, n);
    value.erase(caret, n - caret);
    Changed();
}

void InputField::OnUpdateSelected() {
    if (!focused) return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    // Typed text goes in before the keys act, so a Backspace in the same frame removes the newest
    // character.
    const std::string& typed = Input::inputString();
    if (!typed.empty()) Insert(typed);

    float now = float(Time::unscaledTime());
    // Held Backspace repeats (the window reports each key once).
    if (Input::GetKeyDown(Key::Backspace)) {
        Backspace();
        // The first repeat waits 0.45 s, later ones 0.04 s, with at most one deletion per frame.
        repeatAt = now + 0.45f;
    } else if (Input::GetKey(Key::Backspace) && now >= repeatAt) {
        Backspace();
        repeatAt = now + 0.04f;
    }
    if (Input::GetKeyDown(Key::Delete)) DeleteForward();
    if (Input::GetKeyDown(Key::LeftArrow) && caret > 0) SetCaretPosition(utf8::Prev(value, caret));
    if (Input::GetKeyDown(Key::RightArrow) && caret < value.size()) {
        size_t n = caret;
        utf8::Next(value, n);
        SetCaretPosition(n);
    }
    if (Input::GetKeyDown(Key::Home)) SetCaretPosition(0);
    if (Input::GetKeyDown(Key::End)) SetCaretPosition(value.size());
    if (Input::GetKeyDown(Key::Return)) onSubmit.Invoke(value);
    if (Input::GetKeyDown(Key::Escape)) {
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
        else DeactivateInputField();
    }
}

void InputField::LateUpdate() {
    if (Text* t = textComponent.Get()) {
        // value is the master copy: text set directly on the component is overwritten here. This
        // comes before UpdateCaret, which measures the component's layout.
        if (t->text != value) t->text = value;
        t->supportRichText = false;
    }
    if (placeholder) placeholder->SetEnabled(value.empty());
    UpdateCaret();
}

void InputField::UpdateCaret() {
    Text* t = textComponent.Get();
    if (!t) return;
    if (!caretImage) {
        // A child of the text, so it moves along when the text is shifted. It takes no hits,
        // leaving presses to the field.
        GameObject* go = GameObject::Create("Caret", t->transform());
        Image* img = go->AddComponent<Image>();
        img->raycastTarget = false;
        caretImage = img;
    }
    Image* img = caretImage.Get();
    // Visible for the first half of each period, 0.425 s at the default rate. Edits and caret
    // moves restart the period, so the caret shows while typing; a rate of 0 or less stops the
    // blinking.
    bool blinkOn = caretBlinkRate <= 0 ||
                   std::fmod(float(Time::unscaledTime()) - blinkStart, caretBlinkRate) < caretBlinkRate * 0.5f;
    bool show = focused && isActiveAndEnabled();
    img->SetEnabled(show);
    if (!show) return;
    img->color = blinkOn ? caretColor : Color(caretColor.r, caretColor.g, caretColor.b, 0.f);

    RectTransform* trt = t->rectTransform();
    // Keep the caret inside the field: shift the text left when it runs past the right edge.
    trt->anchoredPosition.x = 0;
    const TextLayoutResult& l = t->CurrentLayout();
    // Used when no stop matches the caret, as in an empty text: the left edge, with the baseline
    // chosen below to centre the line.
    CaretStop stop{value.size(), trt->rect().xMin(), 0};
    for (const CaretStop& c : l.carets)
        if (c.byte == caret) {
            stop = c;
            break;
        }
    if (l.carets.empty()) stop.baseline = trt->rect().center().y - (l.ascent + l.descent) * 0.5f;
    // With the right edge at 100, a caret 2 wide and a stop at 130, the overflow is 32; shifting
    // by that puts the caret's right side exactly on the edge.
    float overflow = stop.x - (trt->rect().xMax() - caretWidth);
    if (overflow > 0) trt->anchoredPosition.x = -overflow;

    RectTransform* crt = img->rectTransform();
    // Layout positions are measured from the text's pivot. Anchoring there makes the stop's
    // coordinates usable directly as anchoredPosition.
    crt->anchorMin = crt->anchorMax = trt->pivot;
    crt->pivot = Vec2(0.f);
    // Stands in for missing line metrics: font size 20 gives 18 above and 5 below the baseline, a
    // caret 23 high.
    float asc = l.ascent > 0 ? l.ascent : float(t->fontSize) * 0.9f;
    float desc = l.ascent > 0 ? l.descent : -float(t->fontSize) * 0.25f;
    crt->anchoredPosition = Vec2(stop.x, stop.baseline + desc);
    crt->sizeDelta = Vec2(caretWidth, asc - desc);

    // Tell the input method where the candidate window belongs.
    if (Window::IsOpen()) {
        Rect r = GetComponent<RectTransform>()->WorldRect();
        int ww = 0, wh = 0;
        SDL_GetWindowSize(Window::Handle(), &ww, &wh);
        float sx = Screen::width() > 0 ? float(ww) / Screen::width() : 1.f;
        float sy = Screen::height() > 0 ? float(wh) / Screen::height() : 1.f;
        // SDL wants window units with y down from the top, while the rectangle is in screen pixels
        // with y up. On a screen 1000 high, a top edge at 300 becomes 700 before scaling.
        SDL_Rect ime{int(r.x * sx), int((Screen::height() - r.yMax()) * sy), int(r.width * sx), int(r.height * sy)};
        // Shared by all fields; SDL is told only when the rectangle changes.
        static SDL_Rect last{-1, -1, -1, -1};
        if (ime.x != last.x || ime.y != last.y || ime.w != last.w || ime.h != last.h) {
            SDL_SetTextInputRect(&ime);
            last = ime;
        }
    }
}

} // namespace eng
