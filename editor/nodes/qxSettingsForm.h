// qxSettingsForm: a node kind's settings dialog as data: the dialog's resource number and caption, and one field
// per bound control with the value it shows. A kind fills a form from its runtime fields, the editor's window
// shows it as a modal dialog (the user edits the values), and only when the user confirms does the kind copy
// the values back, so Cancel never touches the node.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <utility>
#include <vector>

struct qxSettingsField
{
    enum class Kind
    {
        // An edit box holding a float (shown with six significant digits).
        Float,
        // An edit box holding an int32.
        Int,
        // An edit box holding text.
        Text,
        // A check box: 0 or 1.
        Check,
        // A drop-down list of fixed texts: the index of the chosen one. A choice instead of free text, so that a
        // typing slip cannot turn into another operator. A stored index outside the list shows no choice, and
        // confirming without choosing keeps it: the kind decides what an unknown index means.
        Choice,
        // An edit box with a drop-down list of suggestions (the names the game folder offers): the text typed or
        // picked. A name that is not in the list is kept as it stands.
        TextList,
        // A track bar between sliderMin and sliderMax: its position.
        Slider,
        // A list of texts of which any number may be chosen: the indices of the chosen ones, ascending.
        MultiSelect,
        // An edit box of several lines: the text, its lines parted by "\n" alone (as the platform's control
        // gives them); the kind converts to and from the line breaks its file keeps.
        MultiLineText
    };

    int32_t control = 0;
    qxString label;
    Kind kind = Kind::Text;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    qxString text;
    // The texts of a Choice, in index order; the suggestions of a TextList.
    std::vector<qxString> choices;
    // A TextList shows its suggestions in alphabetical order.
    bool sorted = false;
    // The chosen entries of a MultiSelect, ascending.
    std::vector<int32_t> selected;
    int32_t sliderMin = 0;
    int32_t sliderMax = 100;
    // A Text field that the script file stores as a byte string: characters outside ASCII would not read back
    // as typed (and a name would then match no file), so the dialog refuses them.
    bool asciiOnly = false;
};

struct qxSettingsForm
{
    qxSettingsForm() = default;
    qxSettingsForm(int32_t dialogId, qxString dialogCaption, qxString groupCaption)
        : dialog(dialogId), caption(std::move(dialogCaption)), group(std::move(groupCaption))
    {
    }

    int32_t dialog = 0;
    qxString caption;
    // The caption of the group box around the fields.
    qxString group;
    std::vector<qxSettingsField> fields;

    // The field of the control; null when the form has none.
    qxSettingsField* Find(int32_t control)
    {
        for (qxSettingsField& field : fields)
        {
            if (field.control == control)
                return &field;
        }
        return nullptr;
    }

    // Fields added in the order the dialog shows them.
    void AddFloat(int32_t control, const qxString& label, float value)
    {
        qxSettingsField& field = Add(control, label, qxSettingsField::Kind::Float);
        field.floatValue = value;
    }
    void AddInt(int32_t control, const qxString& label, int32_t value)
    {
        qxSettingsField& field = Add(control, label, qxSettingsField::Kind::Int);
        field.intValue = value;
    }
    void AddText(int32_t control, const qxString& label, const qxString& text, bool asciiOnly)
    {
        qxSettingsField& field = Add(control, label, qxSettingsField::Kind::Text);
        field.text = text;
        field.asciiOnly = asciiOnly;
    }
    void AddCheck(int32_t control, const qxString& label, bool ticked)
    {
        qxSettingsField& field = Add(control, label, qxSettingsField::Kind::Check);
        field.intValue = ticked ? 1 : 0;
    }
    void AddChoice(int32_t control, const qxString& label, std::vector<qxString> texts, int32_t index)
    {
        qxSettingsField& field = Add(control, label, qxSettingsField::Kind::Choice);
        field.choices = std::move(texts);
        field.intValue = index;
    }

    void AddTextList(int32_t control, const qxString& label, std::vector<qxString> suggestions, const qxString& text,
                     bool sorted)
    {
        qxSettingsField& field = Add(control, label, qxSettingsField::Kind::TextList);
        field.choices = std::move(suggestions);
        field.text = text;
        field.sorted = sorted;
        // Names reach the file as byte strings, as a Text field's do.
        field.asciiOnly = true;
    }
    // Indices outside the texts are dropped.
    void AddMultiSelect(int32_t control, const qxString& label, std::vector<qxString> texts,
                        const std::vector<int32_t>& chosen)
    {
        qxSettingsField& field = Add(control, label, qxSettingsField::Kind::MultiSelect);
        field.choices = std::move(texts);
        for (const int32_t index : chosen)
        {
            if (index >= 0 && static_cast<size_t>(index) < field.choices.size())
                field.selected.push_back(index);
        }
    }
    void AddMultiLineText(int32_t control, const qxString& label, const qxString& text, bool asciiOnly)
    {
        qxSettingsField& field = Add(control, label, qxSettingsField::Kind::MultiLineText);
        field.text = text;
        field.asciiOnly = asciiOnly;
    }
    // The position is clamped into the range.
    void AddSlider(int32_t control, const qxString& label, int32_t position, int32_t minimum, int32_t maximum)
    {
        qxSettingsField& field = Add(control, label, qxSettingsField::Kind::Slider);
        field.sliderMin = minimum;
        field.sliderMax = maximum;
        field.intValue = position < minimum ? minimum : (position > maximum ? maximum : position);
    }

    // The value the control holds; the fallback when the form has no such field.
    float GetFloat(int32_t control, float fallback)
    {
        const qxSettingsField* const field = Find(control);
        return field != nullptr ? field->floatValue : fallback;
    }
    int32_t GetInt(int32_t control, int32_t fallback)
    {
        const qxSettingsField* const field = Find(control);
        return field != nullptr ? field->intValue : fallback;
    }
    qxString GetText(int32_t control, const qxString& fallback)
    {
        const qxSettingsField* const field = Find(control);
        return field != nullptr ? field->text : fallback;
    }

    // The chosen indices of a MultiSelect; the fallback when the form has no such field.
    std::vector<int32_t> GetSelected(int32_t control, const std::vector<int32_t>& fallback)
    {
        const qxSettingsField* const field = Find(control);
        return field != nullptr ? field->selected : fallback;
    }

  private:
    qxSettingsField& Add(int32_t control, const qxString& label, qxSettingsField::Kind kind)
    {
        qxSettingsField& field = fields.emplace_back();
        field.control = control;
        field.label = label;
        field.kind = kind;
        return field;
    }
};
