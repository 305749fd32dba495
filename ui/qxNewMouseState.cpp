// qxNewMouseState: clicks, holds and the repeat timeline.
#include "ui/qxNewMouseState.h"

#include "core/qxInputDevice.h"
#include "ui/qxUI.h"

namespace
{
// Both limits are compared with > on accumulated frame steps, so the real delay rounds up to whole
// frames.
constexpr float kFirstRepeat = 1.5f;
constexpr float kRepeatInterval = 0.15f;
} // namespace

void qxNewMouseState::Update(const qxUI& ui, const qxRect& rect, const qxPoint& pointer)
{
    qxInputDevice* const input = ui.Input();
    if (input == nullptr)
        return;
    last = rect;
    inside = rect.Contains(pointer);
    if (inside)
    {
        rightClick = input->WasPressed(qxMouseButtonFirst + 1);
        outsideClick = false;
        clicked = input->WasPressed(qxMouseButtonFirst);
        held = input->IsDown(qxMouseButtonFirst);
        if (repeatOn && held)
        {
            const float step = ui.Step();
            // With a step of 0.5 s holdTime reads 0.5, 1.0, 1.5, then 2.0, so the first repeat
            // falls on the fourth held frame.
            if (holdTime > kFirstRepeat)
            {
                repeatTime += step;
                if (repeatTime > kRepeatInterval)
                {
                    clicked = true;
                    // Starting again from zero drops the surplus, which limits repeats to one
                    // click a frame however long the step was.
                    repeatTime = 0.0f;
                }
            }
            else
            {
                holdTime += step;
                if (holdTime > kFirstRepeat)
                    clicked = true;
            }
        }
    }
    else
    {
        outsideClick = input->WasPressed(qxMouseButtonFirst);
        clicked = false;
        // Leaving the area ends the hold, so coming back with the button still down starts the 1.5
        // s wait afresh.
        held = false;
        rightClick = false;
    }
    if (!held)
    {
        holdTime = 0.0f;
        repeatTime = 0.0f;
    }
}
