// The car settings window's controls and commands.
#include "editor/windows/qxCarSettingsDialog.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/windows/qxDcPainter.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

constexpr int kListWidth = 90;
constexpr int kListHeight = 150;
constexpr int kBoxWidth = 80;
// The single-value fields stand in this many label-and-box pairs a row.
constexpr int kPairsARow = 3;

} // namespace

// Builds the window from the field table, so a new field gets its label and box without a change
// here. The controls and sizers are made with new and freed by wxWidgets along with the window.
qxCarSettingsDialog::qxCarSettingsDialog(wxWindow* parent, qxCarTypeTable& table, qxEditorUserInterface& ui)
    : wxDialog(parent, wxID_ANY, "Car settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_session(table), m_ui(ui)
{
    auto* const settings = new wxStaticBoxSizer(wxVERTICAL, this, "Settings");
    // The settings controls are children of the static box, not of the dialog. Their command
    // events still travel up to the dialog, where the handlers are bound.
    wxWindow* const group = settings->GetStaticBox();

    auto* const top = new wxBoxSizer(wxHORIZONTAL);
    m_cars = new wxChoice(group, kCarControl);
    for (const qxString& name : m_session.GetNames())
        m_cars->Append(ToWxString(name));
    top->Add(m_cars, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(new wxCheckBox(group, kMultiplayControl, "Multiplay available"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    settings->Add(top, 0, wxEXPAND);

    auto* const lists = new wxBoxSizer(wxVERTICAL);
    // Six columns: three pairs of a label and a box. The grid fills row by row in the order of
    // adding, so each label must be added right before its box.
    auto* const values = new wxFlexGridSizer(kPairsARow * 2, 4, 8);
    for (const qxCarSettingsField& field : CarSettingsFields())
    {
        // Gears and torque hold several values, so they get tall multi-line boxes in the left
        // column; the other fields go to the grid.
        const bool list = field.kind == qxCarFieldKind::Gears || field.kind == qxCarFieldKind::Torque;
        auto* const box =
            new wxTextCtrl(group, field.control, wxEmptyString, wxDefaultPosition,
                           list ? wxSize(kListWidth, kListHeight) : wxSize(kBoxWidth, -1), list ? wxTE_MULTILINE : 0);
        // Added for both kinds before the layout splits them, so that index i here is field i.
        // Texts, ShowRecord and a refusal's field index all count on that.
        m_boxes.push_back(box);
        auto* const label = new wxStaticText(group, wxID_ANY, ToWxString(field.label));
        if (list)
        {
            lists->Add(label, 0, wxLEFT | wxTOP, 4);
            lists->Add(box, 1, wxALL | wxEXPAND, 4);
        }
        else
        {
            values->Add(label, 0, wxALIGN_CENTER_VERTICAL);
            values->Add(box, 0);
        }
    }
    auto* const body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(lists, 0, wxEXPAND);
    body->Add(values, 1, wxALL, 4);
    settings->Add(body, 1, wxEXPAND);

    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, kSaveButton, "Save"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, kCloseButton, "Close"), 0, wxALL, 4);

    auto* const whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(settings, 1, wxALL | wxEXPAND, 6);
    whole->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    // Fitting also makes this size the smallest the user can shrink the window to.
    SetSizerAndFit(whole);

    // Bound before the early return below, so that a window without cars can still be closed.
    Bind(wxEVT_CHOICE, &qxCarSettingsDialog::OnCar, this, kCarControl);
    Bind(wxEVT_BUTTON, &qxCarSettingsDialog::OnSave, this, kSaveButton);
    Bind(wxEVT_BUTTON, &qxCarSettingsDialog::OnCloseButton, this, kCloseButton);
    Bind(wxEVT_CLOSE_WINDOW, &qxCarSettingsDialog::OnClose, this);

    // Without a single car type there is nothing to show or write: the boxes stay empty and shut.
    if (m_session.GetIndex() < 0)
    {
        for (wxTextCtrl* const box : m_boxes)
            box->Disable();
        m_cars->Disable();
        FindWindow(kSaveButton)->Disable();
        return;
    }
    // Setting the selection from code sends no choice event, so the record has to be shown
    // explicitly.
    m_cars->SetSelection(m_session.GetIndex());
    ShowRecord();
}

wxTextCtrl* qxCarSettingsDialog::FindFieldBox(int32_t control) const
{
    for (wxTextCtrl* const box : m_boxes)
    {
        if (box->GetId() == control)
            return box;
    }
    return nullptr;
}

std::vector<qxString> qxCarSettingsDialog::Texts() const
{
    std::vector<qxString> texts;
    for (const wxTextCtrl* const box : m_boxes)
        texts.push_back(FromWxString(box->GetValue()));
    return texts;
}

// ChangeValue, unlike SetValue, sends no text event, so filling the boxes does not look like
// typing. The loop stops at the shorter of the two lists.
void qxCarSettingsDialog::ShowRecord()
{
    const std::vector<qxString> texts = m_session.Show();
    for (size_t i = 0; i < m_boxes.size() && i < texts.size(); ++i)
        m_boxes[i]->ChangeValue(ToWxString(texts[i]));
}

// Turns a session call's success into its opposite: true means the caller must not go on. The
// refusal is taken by reference, so it is read here after the session call in the same expression
// has filled it in.
bool qxCarSettingsDialog::Refused(bool done, const qxCarSettingsRefusal& refusal)
{
    if (done)
        return false;
    if (!refusal.message.IsEmpty())
        m_ui.ShowMessage(refusal.message, u"Car settings", qxMessageIcon::Error);
    // An index outside the boxes, such as a negative one, leaves the focus alone. With index 2 the
    // third box gets the focus with its text selected, so typing replaces it.
    if (refusal.field >= 0 && refusal.field < static_cast<int32_t>(m_boxes.size()))
    {
        wxTextCtrl* const box = m_boxes[static_cast<size_t>(refusal.field)];
        box->SetFocus();
        box->SelectAll();
    }
    return true;
}

// When the event arrives the choice already shows the new car while the boxes still hold the old
// one's texts. The session gets both, and only after it agrees are the boxes refilled.
void qxCarSettingsDialog::OnCar(wxCommandEvent&)
{
    qxCarSettingsRefusal refusal;
    if (Refused(m_session.Select(m_cars->GetSelection(), Texts(), refusal), refusal))
    {
        // The boxes still show the car they belong to.
        m_cars->SetSelection(m_session.GetIndex());
        return;
    }
    ShowRecord();
}

void qxCarSettingsDialog::OnSave(wxCommandEvent&)
{
    qxCarSettingsRefusal refusal;
    // After a save the boxes are filled again from the session, so they show what it holds and not
    // the text as typed.
    if (!Refused(m_session.Save(Texts(), refusal), refusal))
        ShowRecord();
}

void qxCarSettingsDialog::OnCloseButton(wxCommandEvent&)
{
    // Close sends the close event, so the button and the window's own close control both go
    // through OnClose.
    Close();
}

void qxCarSettingsDialog::OnClose(wxCloseEvent& event)
{
    qxCarSettingsRefusal refusal;
    // Refused comes first in the condition, so the texts are offered to the session and a refusal
    // is reported even when the close is forced. Only a close that can be vetoed keeps the window
    // open.
    if (Refused(m_session.Store(Texts(), refusal), refusal) && event.CanVeto())
    {
        event.Veto();
        return;
    }
    // Destroy puts off the deletion until pending events are handled, so the window is not freed
    // inside its own handler.
    Destroy();
}
