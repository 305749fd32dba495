// qxKeyBindingWidget: a control row of an options page: the action's caption and its primary and secondary
// input, either of which is rebound by capturing the next key, mouse movement or controller push.
#pragma once

#include "ui/qxTextWidget.h"
#include "ui/qxWidgetValue.h"

class qxInputDevice;

// What one control action is bound to: two input codes (-1 unbound) and the names shown for them.
struct qxControlBinding
{
    int32_t primaryCode = -1;
    qxString primaryName;
    int32_t secondaryCode = -1;
    qxString secondaryName;
};

class qxKeyBindingWidget : public qxTextWidget
{
  public:
    qxKeyBindingWidget(const qxString& caption, qxWidgetValue<qxControlBinding>* holder);

    bool HitTest(const qxIntPoint& point) override;
    void Input(const qxIntPoint& pointer) override;
    void Draw() override;
    // Starts or ends a capture.
    void Activate(int32_t kind) override;

    bool IsCapturing() const { return m_capturing; }
    void SetSecondColumn(bool on) { m_secondColumn = on; }
    // The column (0 primary, 1 secondary) every row edits: one for all rows of the screens that share with
    // this row's screen; the row's own before it is on a screen.
    int32_t& SelectedColumn();
    // A name wider than maxWidth loses characters from its end until it fits, then gets "..." appended (the
    // dots may reach past maxWidth); names that fit stay whole.
    static qxString FitName(const qxString& name, qxFont* font, float maxWidth);
    // The input that a capture takes this frame from the device; -1 when there is none (or no device).
    static int32_t ScanInput(qxInputDevice* input);

  private:
    void Notify();
    qxIntRect ColumnRect(int32_t column) const;

    qxWidgetValue<qxControlBinding>* m_holder;
    bool m_capturing = false;
    bool m_secondColumn = true;
    int32_t m_ownColumn = 0;
    qxIntPoint m_column1{250, 0};
    qxIntPoint m_column2{400, 0};
};
