// qxWidget: the root of the option-page widgets a menu screen holds: a rectangle in screen pixels, a flag
// word, the screen it is on, and the operations the screen drives (abstract here, given by qxFocusWidget).
#pragma once

#include "base/qxPoint.h"
#include "base/qxRect.h"
#include "ui/qxUI.h"

#include <cstdint>

class qxMenuScreen;

// Flag word bits.
enum : uint32_t
{
    // Lets a widget that is not focusable take the focus (hot keys).
    qxWidgetFocusForced = 1,
    // The screen passes input to the widget while it is focused.
    qxWidgetTakesInput = 2,
};

// Activate kinds.
enum : int32_t
{
    qxActivateEnter = 0,
    qxActivateLeft = 1,
    qxActivateRight = 2,
    qxActivateOther = 3,
};

class qxWidget
{
  public:
    qxWidget() = default;
    virtual ~qxWidget() = default;

    qxWidget(const qxWidget&) = delete;
    qxWidget& operator=(const qxWidget&) = delete;

    // Moves the rectangle to the point keeping its size; with centre the point is the horizontal centre.
    virtual void SetPosition(const qxIntPoint& point, bool centre);
    virtual bool HitTest(const qxIntPoint& point) = 0;
    // Whether the focus was taken (or given up).
    virtual bool SetFocus(bool on) = 0;
    virtual void Input(const qxIntPoint& pointer) = 0;
    virtual void Update(float step) = 0;
    virtual void Draw() = 0;
    virtual void Activate(int32_t kind) = 0;
    virtual void Enable(bool on) = 0;

    // The screen that holds the widget (its AddWidget sets it); the widget reaches the engine through it.
    virtual void SetScreen(qxMenuScreen* screen) { m_screen = screen; }
    qxMenuScreen* GetScreen() const { return m_screen; }

    const qxIntRect& GetRect() const { return m_rect; }
    uint32_t GetWidgetFlags() const { return m_widgetFlags; }
    void SetWidgetFlags(uint32_t flags) { m_widgetFlags = flags; }

  protected:
    // Left = x minus half the width (halved toward zero) when centred.
    static void MoveRect(qxIntRect& rect, const qxIntPoint& point, bool centre);
    // The screen's engine; none before the widget is on a screen.
    qxUI UI() const;

    qxIntRect m_rect;
    uint32_t m_widgetFlags = qxWidgetTakesInput;
    qxMenuScreen* m_screen = nullptr;
};
