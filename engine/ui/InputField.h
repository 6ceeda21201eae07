#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/core/Event.h"
#include <string>

namespace eng {

class Image;

// A one-line text entry. Pressing it gives it focus; while focused it takes
// the text the platform delivers (SDL text input, so input methods for Chinese
// work), Backspace / Delete / arrows / Home / End edit, Return submits and
// keeps the focus for the next line, Escape or pressing elsewhere ends editing.
class InputField : public Selectable, public IUpdateSelectedHandler, public IPointerClickHandler {
public:
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    int characterLimit = 0; // code points; 0 = no limit
    Color caretColor{0.196f, 0.196f, 0.196f, 1.f};
    float caretBlinkRate = 0.85f;
    float caretWidth = 2.f;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onSubmit;  // Return
    Event<const std::string&> onEndEdit; // focus lost

    const std::string& text() const { return value; }
    void SetText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    bool isFocused() const { return focused; }
    size_t caretPosition() const { return caret; }
    void SetCaretPosition(size_t byteIndex);
    void ActivateInputField();
    void DeactivateInputField();
    // True while any input field has the focus (for keyboard shortcuts elsewhere).
    static bool AnyFocused();

    void OnDisable() override;
    void LateUpdate() override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerClick(PointerEventData&) override {}
    void OnUpdateSelected() override;

private:
    void Insert(const std::string& utf8);
    void Backspace();
    void DeleteForward();
    void Changed();
    void UpdateCaret();
    std::string value;
    size_t caret = 0;
    bool focused = false;
    float blinkStart = 0;
    float repeatAt = 0;
    Ref<Image> caretImage;
};

} // namespace eng
