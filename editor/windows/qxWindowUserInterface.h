// qxWindowUserInterface: the editor's user interface on wxWidgets: the system's warning sound, the main frame's
// status bar, message boxes and the settings dialog, each modal over the editor's frontmost window.
#pragma once

#include "editor/document/qxEditorUserInterface.h"

class qxWindowUserInterface : public qxEditorUserInterface
{
  public:
    void Beep() override;
    void ShowStatus(const qxString& text) override;
    void ShowMessage(const qxString& text, const qxString& caption, qxMessageIcon icon) override;
    bool RunSettings(qxSettingsForm& form) override;
};
