// Window tests' answer to every modal dialog: the next queued answer (or the default one) without showing the
// dialog, keeping each message box's text (or another dialog's title), so no test can hang on a dialog.
#pragma once

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <deque>
#include <vector>

class qxScriptedDialogs : public wxModalDialogHook
{
  public:
    std::deque<int> answers;
    std::vector<wxString> messages;
    int defaultAnswer = wxID_OK;

  protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* const box = dynamic_cast<wxMessageDialogBase*>(dialog))
            messages.push_back(box->GetMessage());
        else
            messages.push_back(dialog->GetTitle());
        if (answers.empty())
            return defaultAnswer;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Exit(wxDialog*) override {}
};
