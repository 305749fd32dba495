// qxBackButton: going back one layer.
#include "ui/qxBackButton.h"

#include "core/qxEngine.h"
#include "ui/qxUI.h"

// Pushes the engine's previous layer when pressed and reports the press through an optional
// holder, which must outlive the button because only its pointer is kept.
qxBackButton::qxBackButton(const qxString& caption, qxWidgetValue<uint8_t>* holder)
    : qxTextWidget(caption, nullptr), m_holder(holder)
{
    if (m_holder != nullptr)
        m_holder->widget = this;
}

void qxBackButton::Activate(int32_t)
{
    qxEngine* const engine = UI().Engine();
    if (qxMLP* const previous = engine != nullptr ? engine->GetPreviousMLP() : nullptr)
    {
        if (m_holder != nullptr)
            m_holder->Change(0);
        if ((engine->GetEngineFlags() & qxEngineLayerStack) != 0)
            engine->PushMLP(previous, true);
        UI().PlayMenuSound(u"Back.WAV");
    }
    // Reached without a previous layer too; the holder then gets 1 with no 0 before it.
    if (m_holder != nullptr)
        m_holder->Change(1);
}
