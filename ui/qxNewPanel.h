// qxNewPanel: a scroll view that holds child widgets (not owned), slides open and closed, hands the focus
// to the container under the pointer, and hears its widgets' messages through its message map.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "ui/qxNewScrollView.h"

#include <vector>

class qxNewPanel : public qxNewScrollView, public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxNewPanel)
    QX_DECLARE_MESSAGE_MAP(qxNewPanel, qxMessageReceiver)

  public:
    qxNewPanel();
    // The children stay alive and forget the panel.
    ~qxNewPanel() override;

    void Input(qxFocusStack& stack) override;
    void Update() override;
    void Draw() override;

    // Appends the child and becomes its layout parent.
    void AddChild(qxNewWidget* widget);
    void RemoveChild(const qxNewWidget* widget);
    qxNewWidget* GetChild(int32_t n) const;
    std::vector<qxNewWidget*> GetChildren() const { return m_children; }
    void SetEnabledAll(bool on);
    void SetVisibleAll(bool on);

    // The innermost enabled container under the point, searched down through the container children;
    // this panel when none of them is; null when the point is outside.
    qxNewPanel* FindContainerAt(const qxPoint& point);

    void SetSlide(bool opening, float maximum, float speed);
    float GetSlide() const { return m_tint.a; }
    void SetFocusHandOver(bool on) { m_focusHandOver = on; }
    qxNewSprite& Frame() { return m_frame; }

  private:
    std::vector<qxNewWidget*> m_children; // not owned
    bool m_opening = false;
    qxNewSprite m_frame;
    qxColor m_tint{1.0f, 0.0f, 0.0f, 0.0f}; // the slide value is the fourth component
    float m_slideMaximum = 0.0f;
    float m_slideSpeed = 0.0f;
    float m_border = 2.0f;
    bool m_focusHandOver = false;
};
