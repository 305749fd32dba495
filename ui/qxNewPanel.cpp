// qxNewPanel: children, sliding, the focus hand-over and drawing inside the clip viewport.
#include "ui/qxNewPanel.h"

#include "ui/qxUI.h"

#include <algorithm>

qxNewPanel::qxNewPanel() : m_frame(qxColor(1.0f, 1.0f, 0.0f, 1.0f))
{
    m_container = true;
}

qxNewPanel::~qxNewPanel()
{
    ForgetContainer(this);
}

void qxNewPanel::AddChild(qxNewWidget* widget)
{
    if (widget == nullptr || widget == this)
        return;
    // A widget sits in one panel's list at a time. The removal has to come before the push_back:
    // when the widget is already a child of this panel, it moves to the end, whereas the other
    // order would erase the new entry too.
    if (auto* const previous = dynamic_cast<qxNewPanel*>(widget->GetParent()))
        previous->RemoveChild(widget);
    m_children.push_back(widget);
    widget->SetParent(this);
}

void qxNewPanel::RemoveChild(const qxNewWidget* widget)
{
    m_children.erase(std::remove(m_children.begin(), m_children.end(), widget), m_children.end());
}

qxNewWidget* qxNewPanel::GetChild(int32_t n) const
{
    return n >= 0 && n < static_cast<int32_t>(m_children.size()) ? m_children[static_cast<size_t>(n)] : nullptr;
}

void qxNewPanel::SetEnabledAll(bool on)
{
    SetEnabled(on);
    for (qxNewWidget* const child : m_children)
        child->SetEnabled(on);
}

void qxNewPanel::SetVisibleAll(bool on)
{
    SetVisible(on);
    for (qxNewWidget* const child : m_children)
        child->SetVisible(on);
}

void qxNewPanel::SetSlide(bool opening, float maximum, float speed)
{
    m_opening = opening;
    m_slideMaximum = maximum;
    m_slideSpeed = speed;
}

void qxNewPanel::Update()
{
    if (!m_enabled)
        return;
    const float change = UI().Step() * m_slideSpeed;
    // The slide runs linearly and stops at either end: with maximum 0.5, speed 2 and a step of
    // 0.125 s it moves 0.25 a frame and is open after two. The inner max keeps the upper bound
    // from falling below 0, which std::clamp requires.
    m_tint.a = std::clamp(m_tint.a + (m_opening ? change : -change), 0.0f, std::max(0.0f, m_slideMaximum));
    // GetChildren returns a copy, so a child may add or remove widgets here without breaking the
    // loop; a removed widget must still live until the loop ends.
    for (qxNewWidget* const child : GetChildren())
    {
        if (child->IsEnabled())
            child->Update();
    }
}

void qxNewPanel::Draw()
{
    if (!m_visible)
        return;
    // A false result means no viewport was set, so EndClip must be skipped as well.
    if (!BeginContents(m_frame, m_border))
        return;
    for (qxNewWidget* const child : GetChildren())
    {
        if (child->IsVisible())
            child->Draw();
    }
    EndClip();
}

qxNewPanel* qxNewPanel::FindContainerAt(const qxPoint& point)
{
    if (!MakeRect(GetAbsolutePosition(), GetSize()).Contains(point))
        return nullptr;
    // Depth first in list order: where two child panels overlap, the one added first wins.
    for (qxNewWidget* const child : m_children)
    {
        auto* const panel = dynamic_cast<qxNewPanel*>(child);
        if (panel == nullptr || !panel->IsEnabled())
            continue;
        if (qxNewPanel* const inner = panel->FindContainerAt(point))
            return inner;
    }
    return this;
}

void qxNewPanel::Input(qxFocusStack& stack)
{
    if (!m_enabled || stack.IsEmpty() || ParentDragging())
        return;
    // The base Input tests the pointer against m_clipRect, and child views clip against it, so it
    // must be current before either runs.
    UpdateClip();
    qxNewScrollView::Input(stack);
    if (stack.IsTop(this) && stack.Size() > 1 && m_viewMouse.outsideClick)
        stack.PopIf(this);
    if (m_viewMouse.clicked && m_focusHandOver)
    {
        qxNewPanel* const target = FindContainerAt(Pointer());
        if (target != nullptr && !stack.IsTop(target))
        {
            // Clicking panel B with [root, A, field] on the stack first pops the field, which is
            // no container, then puts B in A's place: [root, B]. With only [root] there, B is
            // pushed instead.
            if (stack.Top() != nullptr && !stack.Top()->IsContainer() && stack.Size() > 1)
                stack.PopIf(stack.Top());
            // The host's root entry stays at the bottom.
            if (stack.Size() > 1)
                stack.ReplaceTop(target);
            else
                stack.Push(target);
        }
    }
    // A child's input may remove children (a page reacting to a message): walk a copy, skipping the gone.
    const std::vector<qxNewWidget*> children = m_children;
    for (qxNewWidget* const child : children)
    {
        if (std::find(m_children.begin(), m_children.end(), child) != m_children.end())
            child->Input(stack);
    }
}
