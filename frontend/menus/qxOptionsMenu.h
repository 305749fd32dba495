// qxOptionsMenu: the Video, Audio and Controls pages and the way back; Escape means back.
#pragma once

#include "frontend/menus/qxClassicMenu.h"

class qxFrontEnd;

class qxOptionsMenu : public qxClassicMenu
{
  public:
    qxOptionsMenu(qxFrontEnd& frontEnd, qxClassicMenuEffect& effect, qxFont* font);

    void Input() override;
    void Select() override;

  private:
    qxFrontEnd& m_frontEnd;
};
