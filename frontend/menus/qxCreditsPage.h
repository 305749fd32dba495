// qxCreditsPage: the credits picture; any confirm key or Escape goes back to the main menu.
#pragma once

#include "ui/qxMenuScreen.h"

class qxFrontEnd;

class qxCreditsPage : public qxMenuScreen
{
  public:
    explicit qxCreditsPage(qxFrontEnd& frontEnd);
    void Input() override;

  private:
    qxFrontEnd& m_frontEnd;
};

class qxInputDevice;
// Numeric-pad Enter, Enter or space was pressed in this frame.
bool IsConfirmKeyDown(qxInputDevice* input);
