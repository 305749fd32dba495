// qxCreditsPage: the credits picture and its way back.
#include "frontend/menus/qxCreditsPage.h"

#include "core/qxEngine.h"
#include "core/qxInputDevice.h"
#include "frontend/menus/qxFrontEnd.h"
#include "frontend/menus/qxMainMenu.h"

// A null device counts as no key pressed, so callers may pass the engine's device untested.
bool IsConfirmKeyDown(qxInputDevice* input)
{
    return input != nullptr && (input->WasPressed(156) || input->WasPressed(28) || input->WasPressed(57));
}

qxCreditsPage::qxCreditsPage(qxFrontEnd& frontEnd)
    : qxMenuScreen(frontEnd.GetEngine(), frontEnd.GetMenuShared(), u"Credits", u"Credits.QXT"), m_frontEnd(frontEnd)
{
}

void qxCreditsPage::Input()
{
    qxInputDevice* const input = GetEngine().GetInputDevice();
    // Escape is not a confirm key and is asked for separately, with its own null test because
    // IsConfirmKeyDown also returns false without a device.
    if (IsConfirmKeyDown(input) || (input != nullptr && input->WasPressed(qxKeyEscape)))
        GetEngine().PushMLP(m_frontEnd.GetMainMenuLayer(), true);
}
