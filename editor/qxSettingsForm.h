// qxSettingsForm: a node kind's settings dialog as data: the dialog's resource number and caption, and one field
// per bound control with the value it shows. A kind fills a form from its runtime fields, the editor's window
// shows it as a modal dialog (the user edits the values), and only when the user confirms does the kind copy
// the values back, so Cancel never touches the node.
#pragma once

#include "base/qxString.h"

#include <cstdint>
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
        Check
    };

    int32_t control = 0;
    qxString label;
    Kind kind = Kind::Text;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    qxString text;
};

struct qxSettingsForm
{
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
};
