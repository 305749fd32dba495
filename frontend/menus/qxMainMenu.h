// qxMainMenu: the first screen: continue, single player, multiplayer, options, credits, quit. Escape means
// continue while the continue item is shown.
#pragma once

#include "frontend/menus/qxClassicMenu.h"

class qxFrontEnd;

class qxMainMenu : public qxClassicMenu
{
  public:
    enum : int32_t
    {
        kContinue,
        kSinglePlayer,
        kMultiplayer,
        kOptions,
        kCredits,
        kQuit,
    };

    qxMainMenu(qxFrontEnd& frontEnd, qxClassicMenuEffect& effect, qxFont* font);

    void Input() override;
    void Select() override;

  private:
    qxFrontEnd& m_frontEnd;
};
