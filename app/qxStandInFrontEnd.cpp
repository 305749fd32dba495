// Stand-in front end: the menu video mode and an empty main menu.
#include "qxStandInFrontEnd.h"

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

qxStandInFrontEnd::qxStandInFrontEnd()
{
    m_mainMenu.SetName(u"Main menu");
    m_mainMenu.SetAlpha(1.0f);
}
