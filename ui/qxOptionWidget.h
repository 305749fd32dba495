// qxOptionWidget: a setting chosen from a list of texts with left and right (or the mouse buttons); options
// can be disabled and are then passed over.
#pragma once

#include "ui/qxTextWidget.h"
#include "ui/qxWidgetValue.h"

#include <vector>

class qxOptionWidget : public qxTextWidget
{
  public:
    qxOptionWidget(const qxString& caption, const std::vector<qxString>& options, qxWidgetValue<int32_t>* holder,
                   qxFont* font);

    bool HitTest(const qxIntPoint& point) override;
    void Input(const qxIntPoint& pointer) override;
    void Draw() override;
    // Enter and left click go to the next option, right click to the previous one.
    void Activate(int32_t kind) override;

    void Next();
    void Previous();

    int32_t GetIndex() const { return m_holder != nullptr ? m_holder->current : -1; }
    void SetOptionEnabled(int32_t option, bool on);
    void SetPreviewIndex(int32_t index) { m_previewIndex = index; }
    void SetWrap(bool on) { m_wrap = on; }
    bool IsChanged() const { return m_changed; }

  private:
    void Choose(int32_t candidate);
    // The option shown now, -1 for none.
    int32_t ShownIndex() const;
    qxIntRect ValueRect(int32_t shown) const;

    std::vector<qxString> m_options;
    qxWidgetValue<int32_t>* m_holder;
    std::vector<bool> m_enabled;
    int32_t m_previewIndex = -1;
    qxIntPoint m_valuePosition{250, 0};
    bool m_changed = false;
    bool m_wrap = true;
};
