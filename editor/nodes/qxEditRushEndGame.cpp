// qxEditRushEndGame: its settings dialog.
#include "editor/nodes/qxEditRushEndGame.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

namespace
{

// Edits the rewards of a Rush's end and sums them up on three diagram lines. ListText joins a car
// list into one text for the dialog, and TakeList splits the confirmed text back into names, using
// ListText again to see whether anything was edited. The third line also depends on m_playOnce,
// which SetPlayOnce changes from outside the dialog, so both paths end in RefreshSummary.
qxString ListText(const std::vector<qxString>& names)
{
    qxString text;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            text += u'\n';
        text += names[i];
    }
    return text;
}

void TakeList(qxSettingsForm& form, int32_t control, std::vector<qxString>& names)
{
    const qxString shown = ListText(names);
    const qxString typed = form.GetText(control, shown);
    // Without this early return, confirming an untouched list would still trim its names and drop
    // empty ones.
    if (typed == shown)
        return;
    names.clear();
    int32_t start = 0;
    // Runs one step past the last character, so the final name is stored although no line break
    // follows it.
    for (int32_t i = 0; i <= typed.Length(); ++i)
    {
        // Either character ends a line. In "A\r\nB" the "\r" ends "A", the "\n" ends an empty
        // piece that is dropped, and the end of the text closes "B".
        if (i < typed.Length() && typed[i] != u'\n' && typed[i] != u'\r')
            continue;
        const qxString name = typed.Substring({start, i - start}).Trim();
        if (!name.IsEmpty())
            names.push_back(name);
        start = i + 1;
    }
}

} // namespace

qxEditRushEndGame::qxEditRushEndGame(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(3);
    RegisterLinkList(kNormalLink, &targets);
    skipAcceptCheck = true;
    qxEditRushEndGame::RefreshSummary();
}

bool qxEditRushEndGame::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Rush end game", u"");
    form.AddInt(kRespectControl, u"Respect", respect);
    form.AddInt(kMoneyControl, u"Money", money);
    form.AddInt(kContactsControl, u"Contacts", contacts);
    form.AddMultiLineText(kEarnCarsControl, u"Earn car", ListText(earnCars), true);
    form.AddMultiLineText(kLoseCarsControl, u"Lose car", ListText(loseCars), true);
    if (!ui.RunSettings(form))
        return false;
    respect = form.GetInt(kRespectControl, respect);
    money = form.GetInt(kMoneyControl, money);
    contacts = form.GetInt(kContactsControl, contacts);
    TakeList(form, kEarnCarsControl, earnCars);
    TakeList(form, kLoseCarsControl, loseCars);
    RefreshSummary();
    return true;
}

void qxEditRushEndGame::RefreshSummary()
{
    // What the end pays is what an author looks for on the diagram, and a mission played again pays it only when
    // it may be paid more than once.
    summaryLines.SetLine(0, FormatString("Money = %d", money));
    summaryLines.SetLine(1, FormatString("Respect = %d", respect));
    // Contacts and earned cars count as pay although no line shows them. Lost cars and negative
    // amounts do not, so an end that only takes things away leaves the third line empty.
    const bool pays = respect > 0 || money > 0 || contacts > 0 || !earnCars.empty();
    summaryLines.SetLine(2, !pays        ? qxString()
                            : m_playOnce ? qxString(u"Pays the first win only")
                                         : qxString(u"Pays every win"));
    SetGroupColours(qxNodeGroup::Action);
}

void qxEditRushEndGame::SetPlayOnce(bool playOnce)
{
    m_playOnce = playOnce;
    RefreshSummary();
}
