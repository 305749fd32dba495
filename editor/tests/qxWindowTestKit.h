// What the window test programs share: an answer to every modal dialog and a failing wxWidgets check, so that
// no test can hang on a dialog.
#pragma once

#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <vector>

// Answers every modal dialog with the next queued answer (or the default one) without showing it, keeping each
// message box's text (or another dialog's title). The next dialog that is no message box is first handed to
// onShow, which may act as the user would (fill it, edit, validate and take its values) before the answer.

class qxScriptedDialogs : public wxModalDialogHook
{
  public:
    std::deque<int> answers;
    std::vector<wxString> messages;
    int defaultAnswer = wxID_OK;
    std::function<void(wxDialog&)> onShow;
    // Called with each message box's text as it comes up.
    std::function<void(const wxString&)> onMessage;

  protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* const box = dynamic_cast<wxMessageDialogBase*>(dialog))
        {
            messages.push_back(box->GetMessage());
            if (onMessage)
                onMessage(box->GetMessage());
        }
        else
            messages.push_back(dialog->GetTitle());
        if (onShow && dynamic_cast<wxMessageDialogBase*>(dialog) == nullptr)
        {
            // Taken first: message boxes the user's actions raise come back through here.
            const std::function<void(wxDialog&)> act = std::move(onShow);
            onShow = nullptr;
            act(*dialog);
        }
        if (answers.empty())
            return defaultAnswer;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Exit(wxDialog*) override {}
};

// A failed wxWidgets check ends the run instead of waiting for someone to answer its dialog.
inline void AbortOnFailedCheck()
{
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& message) {
            std::fprintf(stderr, "wxWidgets check failed: %s:%d %s: %s %s\n", file.utf8_str().data(), line,
                         func.utf8_str().data(), cond.utf8_str().data(), message.utf8_str().data());
            std::abort();
        });
}
