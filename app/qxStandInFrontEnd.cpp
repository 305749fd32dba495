// Stand-in front end: the menu video mode and an empty main menu.
#include "qxStandInFrontEnd.h"

#include "qxEngine.h"
#include "qxVideoDevice.h"
#include "qxWindow.h"

#include <vector>

void qxStandInProfile::ApplyMenuVideoMode(qxVideoDevice* video, qxWindow* window)
{
    if (video == nullptr || window == nullptr)
        return;
    std::vector<qxTexture*> noExtraWindows;
    video->Init(window, {window->width, window->height}, noExtraWindows);
}

qxStandInMainMenu::qxStandInMainMenu(qxEngine& engine) : m_engine(engine)
{
    SetName(u"Main menu");
    SetAlpha(1.0f);
}

void qxStandInMainMenu::Render()
{
    if (qxVideoDevice* const video = m_engine.GetVideoDevice())
        video->Clear(qxClearTarget | qxClearDepth | qxClearStencil, qxColor(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
}

qxStandInFrontEnd::qxStandInFrontEnd(qxEngine& engine) : m_mainMenu(engine)
{
}
