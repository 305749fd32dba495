// qxOptionsMenu: the three option pages and back.
#include "frontend/menus/qxOptionsMenu.h"

#include "core/qxEngine.h"
#include "core/qxInputDevice.h"
#include "frontend/menus/qxFrontEnd.h"
#include "frontend/menus/qxMainMenu.h"
#include "ui/qxMenuScreen.h"

namespace
{
// Sends each item of the options menu to its layer: 0 to 2 push the video, audio and controls
// pages, kBack the main menu. Escape takes the same path as a chosen item, through Select.
constexpr int32_t kBack = 3;
} // namespace

qxOptionsMenu::qxOptionsMenu(qxFrontEnd& frontEnd, qxClassicMenuEffect& effect, qxFont* font)
    : qxClassicMenu(frontEnd.GetEngine(), frontEnd.GetMenuShared(), effect, u"Options", 1, 4, 203.0f, font),
      m_frontEnd(frontEnd)
{
}

void qxOptionsMenu::Input()
{
    qxClassicMenu::Input();
    qxInputDevice* const input = GetEngine().GetInputDevice();
    // The base class has handled its input by now and may have pushed another layer; Escape then
    // no longer belongs to this menu.
    if (GetEngine().GetCurrentMLP() != this || input == nullptr || !input->WasPressed(qxKeyEscape))
        return;
    // Select acts on the current item, so the back item has to be made current first.
    Highlight(kBack, true);
    Select();
}

void qxOptionsMenu::Select()
{
    qxEngine& engine = GetEngine();
    switch (GetCurrentItem())
    {
    case 0:
        engine.PushMLP(m_frontEnd.GetVideoPage(), true);
        break;
    case 1:
        engine.PushMLP(m_frontEnd.GetAudioPage(), true);
        break;
    case 2:
        engine.PushMLP(m_frontEnd.GetControlsPage(), true);
        break;
    case kBack:
        engine.PushMLP(m_frontEnd.GetMainMenuLayer(), true);
        break;
    default:
        break;
    }
}
