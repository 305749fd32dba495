// qxEditorUserInterface: what the diagram and its nodes ask of the user through the editor's windows: the
// warning sound of a refused link, the status line, message boxes, and the modal settings dialogs. The window layer
// implements it; tests script it.
#pragma once

#include "base/qxString.h"

struct qxSettingsForm;

enum class qxMessageIcon
{
    Information,
    Error
};

class qxEditorUserInterface
{
  public:
    virtual ~qxEditorUserInterface() = default;

    // The warning sound.
    virtual void Beep() = 0;
    // A line in the main window's status bar, kept until something else is shown there: what a gesture did or
    // why it did nothing, where a box would be in the way.
    virtual void ShowStatus(const qxString& text) = 0;
    // A message box with an OK button, shown until the user closes it.
    virtual void ShowMessage(const qxString& text, const qxString& caption, qxMessageIcon icon) = 0;
    // The form as a modal dialog; true when the user confirmed it (the form then holds the values entered),
    // false on Cancel.
    virtual bool RunSettings(qxSettingsForm& form) = 0;
};
