// qxCarSettingsDialog: the "Car settings" window, modeless, several at once if asked: a car box listing the
// car types, the boxes of the chosen type's numbers, "Save" and "Close". It moves texts between its boxes and a
// qxCarSettingsSession, which decides what is stored; a refusal is said in a message box, its box takes the
// focus, and the switch, save or close does not happen. It deletes itself when closed.
#pragma once

#include "editor/document/qxCarSettingsForm.h"

#include <wx/dialog.h>

#include <vector>

class qxEditorUserInterface;
class wxChoice;
class wxTextCtrl;

class qxCarSettingsDialog : public wxDialog
{
  public:
    static constexpr int kCarControl = 1033;
    static constexpr int kSaveButton = 1080;
    static constexpr int kCloseButton = 1081;
    static constexpr int kMultiplayControl = 1117;

    // The table and the user interface must outlive the window (the editor closes it before they go).
    qxCarSettingsDialog(wxWindow* parent, qxCarTypeTable& table, qxEditorUserInterface& ui);

    // The box of a field's control id; null for an id no field has.
    wxTextCtrl* FindFieldBox(int32_t control) const;
    wxChoice* GetCarBox() const { return m_cars; }

  private:
    std::vector<qxString> Texts() const;
    void ShowRecord();
    // False (after saying why) when the boxes were refused.
    bool Refused(bool done, const qxCarSettingsRefusal& refusal);

    void OnCar(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    qxCarSettingsSession m_session;
    qxEditorUserInterface& m_ui;
    wxChoice* m_cars = nullptr;
    std::vector<wxTextCtrl*> m_boxes; // one per field, in the fields' order
};
