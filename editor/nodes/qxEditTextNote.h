// qxEditTextNote: the designer's comment box (qxTextNote): a condition-coloured node whose one line shows the
// note's text; its dialog edits the text over several lines.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxTextNote.h"

class qxEditTextNote : public qxEditNodeOf<qxTextNote>
{
  public:
    static constexpr int32_t kDialog = 133;
    static constexpr int32_t kTextControl = 1000;

    explicit qxEditTextNote(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditTextNote"; }
    // The file keeps the line breaks as "\r\n"; a note confirmed unchanged keeps its bytes whatever they are.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The text on one line, its line breaks shown as spaces.
    void RefreshSummary() override;
};
