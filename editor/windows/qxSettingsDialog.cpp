// qxSettingsDialog: node settings as a wxWidgets dialog with a validator per field.
#include "editor/windows/qxSettingsDialog.h"

#include "editor/nodes/qxSettingsText.h"
#include "editor/windows/qxDcPainter.h"

#include <algorithm>
#include <utility>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

namespace
{

// More fields than this go two abreast.
constexpr size_t kFieldsInOneColumn = 16;
// The height of a list of which several entries may be chosen (the mission's car lists).
constexpr int kMultiSelectHeight = 64;

class qxFieldValidator : public wxValidator
{
  public:
    // The name is the field's in the refusals: its label, or for an unlabelled one the label above it.
    qxFieldValidator(qxSettingsField& field, wxString name) : m_field(field), m_name(std::move(name)) {}

    wxObject* Clone() const override { return new qxFieldValidator(m_field, m_name); }

    bool TransferToWindow() override
    {
        if (auto* const check = dynamic_cast<wxCheckBox*>(GetWindow()))
        {
            check->SetValue(m_field.intValue != 0);
            return true;
        }
        // Before the choice: on GTK a combo box is a wxChoice too.
        if (auto* const combo = dynamic_cast<wxComboBox*>(GetWindow()))
        {
            combo->ChangeValue(ToWxString(m_field.text));
            return true;
        }
        if (auto* const choice = dynamic_cast<wxChoice*>(GetWindow()))
        {
            // An index from a file that names no entry shows no choice rather than a wrong one.
            const bool known = m_field.intValue >= 0 && m_field.intValue < static_cast<int32_t>(choice->GetCount());
            choice->SetSelection(known ? m_field.intValue : wxNOT_FOUND);
            return true;
        }
        if (auto* const slider = dynamic_cast<wxSlider*>(GetWindow()))
        {
            slider->SetValue(m_field.intValue);
            return true;
        }
        if (auto* const list = dynamic_cast<wxListBox*>(GetWindow()))
        {
            list->DeselectAll();
            for (const int32_t index : m_field.selected)
            {
                if (index >= 0 && index < static_cast<int32_t>(list->GetCount()))
                    list->SetSelection(index, true);
            }
            return true;
        }
        auto* const edit = dynamic_cast<wxTextCtrl*>(GetWindow());
        if (edit == nullptr)
            return false;
        switch (m_field.kind)
        {
        case qxSettingsField::Kind::Float:
            edit->ChangeValue(ToWxString(FormatFloatField(m_field.floatValue)));
            break;
        case qxSettingsField::Kind::Int:
            edit->ChangeValue(ToWxString(FormatIntField(m_field.intValue)));
            break;
        case qxSettingsField::Kind::Text:
        case qxSettingsField::Kind::Check:
        case qxSettingsField::Kind::Choice:
        case qxSettingsField::Kind::TextList:
        case qxSettingsField::Kind::Slider:
        case qxSettingsField::Kind::MultiSelect:
        case qxSettingsField::Kind::MultiLineText:
            edit->ChangeValue(ToWxString(m_field.text));
            break;
        }
        return true;
    }

    bool Validate(wxWindow* parent) override
    {
        // A combo box is a text entry too (its edit part), though no text control.
        auto* const edit = dynamic_cast<wxTextEntry*>(GetWindow());
        if (edit == nullptr)
            return true;
        const qxString text = FromWxString(edit->GetValue());
        float floatValue = 0.0f;
        int32_t intValue = 0;
        const char16_t* message = nullptr;
        if (m_field.kind == qxSettingsField::Kind::Float && !ParseFloatField(text, floatValue))
            message = kFloatFieldMessage;
        else if (m_field.kind == qxSettingsField::Kind::Int && !ParseIntField(text, intValue))
            message = kIntFieldMessage;
        else if ((m_field.kind == qxSettingsField::Kind::Text || m_field.kind == qxSettingsField::Kind::TextList ||
                  m_field.kind == qxSettingsField::Kind::MultiLineText) &&
                 m_field.asciiOnly && !IsAsciiText(text))
            message = kAsciiFieldMessage;
        if (message == nullptr)
            return true;
        // A long form has many number boxes: the refusal says which one.
        const wxString said = m_name.empty() ? ToWxString(message) : m_name + ": " + ToWxString(message);
        wxMessageBox(said, wxTheApp->GetAppDisplayName(), wxOK | wxICON_EXCLAMATION, parent);
        GetWindow()->SetFocus();
        edit->SelectAll();
        return false;
    }

    bool TransferFromWindow() override
    {
        if (auto* const check = dynamic_cast<wxCheckBox*>(GetWindow()))
        {
            m_field.intValue = check->GetValue() ? 1 : 0;
            return true;
        }
        if (auto* const combo = dynamic_cast<wxComboBox*>(GetWindow()))
        {
            m_field.text = FromWxString(combo->GetValue());
            return true;
        }
        if (auto* const choice = dynamic_cast<wxChoice*>(GetWindow()))
        {
            // Nothing chosen keeps the value the form came with: never the list's -1.
            const int selection = choice->GetSelection();
            if (selection != wxNOT_FOUND)
                m_field.intValue = selection;
            return true;
        }
        if (auto* const slider = dynamic_cast<wxSlider*>(GetWindow()))
        {
            m_field.intValue = slider->GetValue();
            return true;
        }
        if (auto* const list = dynamic_cast<wxListBox*>(GetWindow()))
        {
            // Every chosen entry: the list box has no cap on how many it reports.
            wxArrayInt chosen;
            list->GetSelections(chosen);
            m_field.selected.clear();
            for (const int index : chosen)
                m_field.selected.push_back(index);
            std::sort(m_field.selected.begin(), m_field.selected.end());
            return true;
        }
        auto* const edit = dynamic_cast<wxTextCtrl*>(GetWindow());
        if (edit == nullptr)
            return false;
        const qxString text = FromWxString(edit->GetValue());
        switch (m_field.kind)
        {
        case qxSettingsField::Kind::Float:
            // Text left as shown keeps the value it showed: six digits would not always read back into it.
            if (text == FormatFloatField(m_field.floatValue))
                return true;
            return ParseFloatField(text, m_field.floatValue);
        case qxSettingsField::Kind::Int:
            return ParseIntField(text, m_field.intValue);
        case qxSettingsField::Kind::Text:
        case qxSettingsField::Kind::Check:
        case qxSettingsField::Kind::Choice:
        case qxSettingsField::Kind::TextList:
        case qxSettingsField::Kind::Slider:
        case qxSettingsField::Kind::MultiSelect:
        case qxSettingsField::Kind::MultiLineText:
            m_field.text = text;
            return true;
        }
        return false;
    }

  private:
    qxSettingsField& m_field;
    wxString m_name;
};

} // namespace

qxSettingsDialog::qxSettingsDialog(wxWindow* parent, qxSettingsForm& form)
    : wxDialog(parent, wxID_ANY, ToWxString(form.caption))
{
    // The controls sit inside the group box, so validation has to reach the dialog's grandchildren.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    auto* const top = new wxBoxSizer(wxVERTICAL);
    auto* const group = new wxStaticBoxSizer(wxVERTICAL, this, ToWxString(form.group));
    wxStaticBox* const box = group->GetStaticBox();
    // A long form (the mission's header) sets two fields side by side so that the dialog fits a small screen.
    const bool twoAbreast = form.fields.size() > kFieldsInOneColumn;
    auto* const grid = new wxFlexGridSizer(twoAbreast ? 4 : 2, wxSize(8, 4));
    grid->AddGrowableCol(1);
    if (twoAbreast)
        grid->AddGrowableCol(3);
    // The controls take the form's control ids as window ids: unique within a form, and below wxWidgets' own.
    // A one-line control widens with its column but keeps its own height: stretched to a row that holds a list
    // beside it, it would look like a list itself.
    const auto addLine = [grid](wxWindow* control) {
        auto* const line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(control, 1, wxALIGN_CENTER_VERTICAL);
        grid->Add(line, 1, wxEXPAND);
    };
    wxString fieldName;
    for (qxSettingsField& field : form.fields)
    {
        if (!field.label.IsEmpty())
        {
            // "Forced cars:" is named "Forced cars" in front of the refusal's own colon.
            fieldName = ToWxString(field.label).Trim();
            if (fieldName.EndsWith(":"))
                fieldName.RemoveLast();
        }
        const qxFieldValidator validator(field, fieldName);
        if (field.kind == qxSettingsField::Kind::Check)
        {
            grid->AddSpacer(0);
            grid->Add(new wxCheckBox(box, field.control, ToWxString(field.label), wxDefaultPosition, wxDefaultSize, 0,
                                     validator),
                      0, wxALIGN_CENTER_VERTICAL);
            continue;
        }
        grid->Add(new wxStaticText(box, wxID_ANY, ToWxString(field.label)), 0, wxALIGN_CENTER_VERTICAL);
        if (field.kind == qxSettingsField::Kind::Choice)
        {
            wxArrayString texts;
            for (const qxString& text : field.choices)
                texts.Add(ToWxString(text));
            addLine(new wxChoice(box, field.control, wxDefaultPosition, wxDefaultSize, texts, 0, validator));
            continue;
        }
        if (field.kind == qxSettingsField::Kind::TextList)
        {
            wxArrayString texts;
            for (const qxString& text : field.choices)
                texts.Add(ToWxString(text));
            const long style = wxCB_DROPDOWN | (field.sorted ? wxCB_SORT : 0);
            addLine(new wxComboBox(box, field.control, wxEmptyString, wxDefaultPosition, wxSize(160, -1), texts, style,
                                   validator));
            continue;
        }
        if (field.kind == qxSettingsField::Kind::Slider)
        {
            addLine(new wxSlider(box, field.control, field.intValue, field.sliderMin, field.sliderMax,
                                 wxDefaultPosition, wxSize(160, -1), wxSL_HORIZONTAL, validator));
            continue;
        }
        if (field.kind == qxSettingsField::Kind::MultiSelect)
        {
            wxArrayString texts;
            for (const qxString& text : field.choices)
                texts.Add(ToWxString(text));
            grid->Add(new wxListBox(box, field.control, wxDefaultPosition, wxSize(160, kMultiSelectHeight), texts,
                                    wxLB_EXTENDED, validator),
                      1, wxEXPAND);
            continue;
        }
        // Return makes a new line in a multi-line box instead of pressing OK.
        if (field.kind == qxSettingsField::Kind::MultiLineText)
            grid->Add(new wxTextCtrl(box, field.control, wxEmptyString, wxDefaultPosition, wxSize(240, 120),
                                     wxTE_MULTILINE, validator),
                      1, wxEXPAND);
        else
            addLine(
                new wxTextCtrl(box, field.control, wxEmptyString, wxDefaultPosition, wxSize(160, -1), 0, validator));
    }
    group->Add(grid, 1, wxEXPAND | wxALL, 4);
    top->Add(group, 1, wxEXPAND | wxALL, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(top);
}

wxWindow* qxSettingsDialog::FindFieldControl(int32_t control) const
{
    return FindWindow(control);
}
