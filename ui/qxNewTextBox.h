// qxNewTextBox: a captioned input line of the section screens that appends what is typed and reports Enter
// with qxItemStateChanged flag 1. It can edit all the time, or be read-only, showing a kept copy.
#pragma once

#include "core/qxInputDevice.h"
#include "ui/qxNewWidget.h"
#include "ui/qxTextFilter.h"

class qxFont;
class qxTexture;

class qxNewTextBox : public qxNewWidget
{
  public:
    qxNewTextBox();
    // Stops the text capture and deletes the background texture.
    ~qxNewTextBox() override;

    void Input(qxFocusStack& stack) override;
    void Update() override;
    void Draw() override;

    // Starts or stops the capture into the typed text; the focus stack is not touched.
    void SetEditing(bool on);
    bool IsEditing() const { return m_editing; }
    qxString GetText() const { return m_typed.text; }
    void SetText(const qxString& text) { m_typed.text = text; }
    // On: read-only, showing the text it has now whatever is typed.
    void SetKeepCopy(bool on);
    void SetCaption(const qxString& caption) { m_caption = caption; }
    void SetTextOffset(const qxPoint& offset) { m_textOffset = offset; }
    // The box owns the texture.
    void SetBackgroundTexture(std::unique_ptr<qxTexture> texture);
    void SetAlwaysEditing(bool on) { m_alwaysEditing = on; }
    void SetFilter(int32_t filter) { m_filter = filter; }
    void SetMaxLength(int32_t length) { m_maxLength = length; }
    void SetMaxWidth(float width) { m_maxWidth = width; }
    bool WasEntered() const { return m_entered; }
    void ClearEntered() { m_entered = false; }

  private:
    bool FitsLimits(const qxString& text) const;
    float Width(const qxString& text) const;
    // The engine's default font.
    qxFont* Font() const;

    bool m_editing = false;
    qxString m_caption;
    qxPoint m_textOffset;
    std::unique_ptr<qxTexture> m_backgroundTexture;
    qxPoint m_drawnPosition;
    qxTextTarget m_typed;
    bool m_alwaysEditing = false;
    bool m_readOnly = false;
    float m_caretTime = 0.0f;
    float m_caretValue = 0.0f;
    int32_t m_filter = qxFilterAny;
    int32_t m_maxLength = 256;
    float m_maxWidth = 1024.0f;
    bool m_entered = false;
    qxString m_keptCopy;
};
