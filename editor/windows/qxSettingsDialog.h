// qxSettingsDialog: the one dialog every node kind's settings use, built from the kind's form: a group box with a
// labelled control per field (an edit box for numbers and text, a check box for flags, a choice for fixed texts,
// a combo box for names with suggestions, a track bar), OK and Cancel. Each
// control is bound to its field by a validator: the dialog shows the field's value when it opens, and OK stores
// the entered values only when every number field parses; otherwise the field's message is shown, that field
// takes the focus and the dialog stays open with nothing stored.
#pragma once

#include "editor/nodes/qxSettingsForm.h"

#include <wx/dialog.h>

class qxSettingsDialog : public wxDialog
{
  public:
    // The form must outlive the dialog.
    qxSettingsDialog(wxWindow* parent, qxSettingsForm& form);

    // The control bound to the field of the control id; null when the form has none.
    wxWindow* FindFieldControl(int32_t control) const;
};
