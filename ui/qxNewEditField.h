// qxNewEditField: a one-line text editor of the section screens with a caret, Home/End, Delete and
// Backspace. A click starts the edit (the field takes the focus stack and the input device's typed
// characters); Enter ends it with qxItemStateChanged flag 1, anything else that ends it with flag 0.
#pragma once

#include "core/qxInputDevice.h"
#include "ui/qxNewMouseState.h"
#include "ui/qxNewText.h"
#include "ui/qxNewWidget.h"
#include "ui/qxTextFilter.h"

class qxNewEditField : public qxNewWidget
{
  public:
    qxNewEditField();
    // Stops the text capture when it still runs.
    ~qxNewEditField() override;

    void Input(qxFocusStack& stack) override;
    void Update() override;
    void Draw() override;

    // Replaces the text and forgets typed characters; the caret stays within it.
    void SetText(const qxString& text);
    const qxString& GetText() const { return m_text.text; }
    qxNewText& Text() { return m_text; }
    bool IsEditing() const { return m_editing; }
    int32_t GetCaret() const { return m_caret; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    void SetMaxLength(int32_t length) { m_maxLength = length; }
    void SetMaxWidth(float width) { m_maxWidth = width; }
    void SetFilter(int32_t filter) { m_filter = filter; }

  private:
    void StartEditing(qxFocusStack& stack);
    void StopEditing();
    bool FitsLimits(const qxString& text) const;
    // Returns whether this frame deleted (and so inserts nothing).
    bool EditKeys(qxInputDevice& input);

    qxNewText m_text;
    qxNewMouseState m_mouse;
    bool m_editing = false;
    qxTextTarget m_typed;
    bool m_readOnly = false;
    int32_t m_caret = 0;
    int32_t m_maxLength = 256;
    qxColor m_caretColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_caretTime = 0.0f;
    float m_caretValue = 0.0f;
    float m_maxWidth = 1024.0f;
    int32_t m_filter = qxFilterAny;
};
