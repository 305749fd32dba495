// qxNewGroupLabel: a heading over a group of section widgets that pulses while one of them holds the focus
// stack. The group is kept by widget id, so a deleted member is simply never found.
#pragma once

#include "ui/qxNewMouseState.h"
#include "ui/qxNewText.h"
#include "ui/qxNewWidget.h"

#include <vector>

class qxNewGroupLabel : public qxNewWidget
{
  public:
    explicit qxNewGroupLabel(const qxString& text);

    void Input(qxFocusStack& stack) override;
    void Draw() override;

    void Watch(const qxNewWidget* widget) { m_watched.push_back(widget->GetId()); }
    qxNewText& Text() { return m_text; }

  private:
    qxNewText m_text;
    qxNewMouseState m_mouse;
    std::vector<int32_t> m_watched;
};
