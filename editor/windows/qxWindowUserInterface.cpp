// qxWindowUserInterface: modal feedback through wxWidgets.
#include "editor/windows/qxWindowUserInterface.h"

#include "editor/windows/qxDcPainter.h"
#include "editor/windows/qxSettingsDialog.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

void qxWindowUserInterface::Beep()
{
    wxBell();
}

void qxWindowUserInterface::ShowStatus(const qxString& text)
{
    if (auto* const frame = dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()))
        frame->SetStatusText(ToWxString(text));
}

void qxWindowUserInterface::ShowMessage(const qxString& text, const qxString& caption, qxMessageIcon icon)
{
    const long style = wxOK | (icon == qxMessageIcon::Error ? wxICON_ERROR : wxICON_INFORMATION);
    wxMessageBox(ToWxString(text), ToWxString(caption), style, wxTheApp->GetTopWindow());
}

bool qxWindowUserInterface::RunSettings(qxSettingsForm& form)
{
    // The dialog writes into a copy, so that Cancel leaves the form exactly as the kind filled it.
    qxSettingsForm entered = form;
    qxSettingsDialog dialog(wxTheApp->GetTopWindow(), entered);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    form = entered;
    return true;
}
