// qxEditNodeRules: the link and message rules shared by node kinds.
#include "editor/nodes/qxEditNodeRules.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNode.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxColor.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "script/actions/qxControlItem.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxCreateCharacter.h"
#include "script/actions/qxCreateHumanDriver.h"
#include "script/actions/qxCreatePed.h"
#include "script/actions/qxCreateSound.h"
#include "script/actions/qxCreateTextMessage.h"
#include "script/actions/qxDelayTrigger.h"
#include "script/actions/qxDisableTrigger.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxEnableTrigger.h"
#include "script/actions/qxEndGame.h"
#include "script/actions/qxEnterEvent.h"
#include "script/actions/qxLeaveEvent.h"
#include "script/actions/qxModifyPed.h"
#include "script/actions/qxResetTrigger.h"
#include "script/actions/qxShowModel.h"
#include "script/actions/qxSpawnPedestrians.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTextNote.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxTriggerTarget.h"
#include "script/race/qxCheckpoint.h"
#include "script/race/qxFinish.h"

#include <algorithm>
#include <array>

// Classifies nodes for the link rules and carries values between stored fields and settings forms.
// The classification asks a node's runtime receiver for its type id or for the messages it can
// handle, and treats a node without a receiver as matching no class. The form helpers use the
// stored value as the fallback and, for floats, colours and multi-line texts, compare the answer
// with what was shown, so an untouched field keeps its exact stored value. Those comparisons need
// the same stored value that filled the form.
bool IsRuntimeOfClass(const qxEditNode& node, int32_t typeId)
{
    const qxMessageReceiver* const receiver = node.GetRuntimeReceiver();
    return receiver != nullptr && receiver->GetTypeId() == typeId;
}

// Returns a pointer to one of the caller's own lists, or null for a target that is neither an
// enter nor a leave event. Adding and removing both choose through it, so a handle is looked for
// in the list it was put in.
std::vector<int32_t>* VolumeEventListFor(const qxEditNode& target, std::vector<int32_t>& enter,
                                         std::vector<int32_t>& leave)
{
    if (IsRuntimeOfClass(target, qxEnterEvent::kTypeId))
        return &enter;
    if (IsRuntimeOfClass(target, qxLeaveEvent::kTypeId))
        return &leave;
    return nullptr;
}

void AddVolumeEventLink(const qxEditNode& target, std::vector<int32_t>& enter, std::vector<int32_t>& leave)
{
    // Targets of other classes are ignored silently, and a repeated link is stored again.
    if (std::vector<int32_t>* const list = VolumeEventListFor(target, enter, leave))
        list->push_back(target.GetRuntimeHandle());
}

void RemoveVolumeEventLink(const qxEditNode& target, std::vector<int32_t>& enter, std::vector<int32_t>& leave)
{
    if (std::vector<int32_t>* const list = VolumeEventListFor(target, enter, leave))
    {
        const auto found = std::find(list->begin(), list->end(), target.GetRuntimeHandle());
        // Erasing at end() is undefined, so a handle that is not listed has to be caught here. One
        // call removes one occurrence.
        if (found != list->end())
            list->erase(found);
    }
}

// Requires handlers for both messages; a node that answers just one of them does not qualify.
bool AnswersSwitchMessages(const qxEditNode& target)
{
    const qxMessageReceiver* const receiver = target.GetRuntimeReceiver();
    return receiver != nullptr && receiver->CanHandle(qxTriggerEnable::kMessageId) &&
           receiver->CanHandle(qxTriggerDisable::kMessageId);
}

namespace
{

// A node without a receiver belongs to no list, so callers that negate the result get true for it.
bool IsRuntimeOfAny(const qxEditNode& node, std::span<const int32_t> typeIds)
{
    const qxMessageReceiver* const receiver = node.GetRuntimeReceiver();
    return receiver != nullptr && std::find(typeIds.begin(), typeIds.end(), receiver->GetTypeId()) != typeIds.end();
}

} // namespace

bool ActsOnCarsOfSender(const qxEditNode& node)
{
    constexpr std::array kGates = {qxCheckpoint::kTypeId, qxFinish::kTypeId};
    return IsRuntimeOfAny(node, kGates);
}

bool FiresNormalLinks(const qxEditNode& node)
{
    constexpr std::array kSwitches = {qxResetTrigger::kTypeId, qxEnableTrigger::kTypeId, qxDisableTrigger::kTypeId};
    // Works by exclusion: a kind not listed here counts as firing its Normal links, so a new
    // switch kind has to be added to the array.
    return !IsRuntimeOfAny(node, kSwitches);
}

bool PassesOnItsSender(const qxEditNode& node)
{
    // The kinds whose trigger handler fires its targets with the sender it was given.
    constexpr std::array kRelays = {qxStartTrigger::kTypeId, qxDummyTrigger::kTypeId,      qxDelayTrigger::kTypeId,
                                    qxCountTrigger::kTypeId, qxCreateTextMessage::kTypeId, qxCreateSound::kTypeId,
                                    qxEndGame::kTypeId,      qxTextNote::kTypeId,          qxShowModel::kTypeId,
                                    qxControlItem::kTypeId,  qxTriggerTarget::kTypeId};
    return IsRuntimeOfAny(node, kRelays);
}

bool MayReportCars(const qxEditNode& node)
{
    const qxMessageReceiver* const receiver = node.GetRuntimeReceiver();
    // Handling the message is necessary but not sufficient: the kinds listed below are ruled out
    // even if they answer it.
    if (receiver == nullptr || !receiver->CanHandle(qxGetTriggerTarget::kMessageId))
        return false;
    constexpr std::array kNoCars = {qxCreateHumanDriver::kTypeId, qxCreatePed::kTypeId,       qxModifyPed::kTypeId,
                                    qxSpawnPedestrians::kTypeId,  qxCreateCharacter::kTypeId, qxTriggerTarget::kTypeId};
    return !IsRuntimeOfAny(node, kNoCars);
}

qxString BoolText(bool value)
{
    return value ? qxString(u"True") : qxString(u"False");
}

// Folds a numeric mode into a check box without losing it: ticked keeps a stored 3 as 3 and turns
// 0 into 1, while unticked gives 0 for either.
int32_t ModeFromCheck(int32_t stored, bool ticked)
{
    if (!ticked)
        return 0;
    return stored != 0 ? stored : 1;
}

// Runs a dialog with a single text field; name changes only when the dialog is confirmed, and the
// result tells the caller whether it was.
bool EditNameSetting(qxEditorUserInterface& ui, int32_t dialog, const qxString& caption, int32_t control,
                     qxString& name)
{
    qxSettingsForm form(dialog, caption, u"");
    form.AddText(control, u"", name, true);
    if (!ui.RunSettings(form))
        return false;
    name = form.GetText(control, name);
    return true;
}

qxString NameAt(qxNameTable table, int32_t index)
{
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        return qxString();
    return qxString(table[static_cast<size_t>(index)]);
}

// Keeps the table's order, so a position in the choice list is also the number to store.
std::vector<qxString> NameTexts(qxNameTable table)
{
    std::vector<qxString> texts;
    for (const char16_t* const text : table)
        texts.emplace_back(text);
    return texts;
}

int32_t ChosenIndex(qxSettingsForm& form, int32_t control, qxNameTable table, int32_t stored)
{
    const int32_t chosen = form.GetInt(control, stored);
    // A stored 9 with a table of seven names stays 9 unless the form returns 0 to 6.
    return chosen >= 0 && static_cast<size_t>(chosen) < table.size() ? chosen : stored;
}

// Typed is filled in either case; the result says whether it differs from shown. Pass the very
// number given to the form, or an untouched field counts as changed.
bool FloatChanged(qxSettingsForm& form, int32_t control, float shown, float& typed)
{
    typed = form.GetFloat(control, shown);
    return typed != shown;
}

qxString ShownLineBreaks(const qxString& stored)
{
    qxString shown;
    for (int32_t i = 0; i < stored.Length(); ++i)
    {
        // Drops the carriage return of a pair but keeps a lone one.
        if (stored[i] == u'\r' && i + 1 < stored.Length() && stored[i + 1] == u'\n')
            continue;
        shown += stored[i];
    }
    return shown;
}

qxString StoredLineBreaks(const qxString& shown)
{
    qxString stored;
    for (int32_t i = 0; i < shown.Length(); ++i)
    {
        // Adds a carriage return only where none precedes the line feed, so an existing pair is
        // not doubled.
        if (shown[i] == u'\n' && (i == 0 || shown[i - 1] != u'\r'))
            stored += u'\r';
        stored += shown[i];
    }
    return stored;
}

qxString MultiLineSetting(qxSettingsForm& form, int32_t control, const qxString& stored)
{
    const qxString shown = ShownLineBreaks(stored);
    const qxString typed = form.GetText(control, shown);
    // Converting an untouched text could alter it: a stored lone line feed would come back as a
    // pair. An equal text therefore returns the stored one.
    return typed == shown ? stored : StoredLineBreaks(typed);
}

qxString OneLine(const qxString& text)
{
    qxString line;
    for (int32_t i = 0; i < text.Length(); ++i)
    {
        // Skipping the first half of a pair makes it one space instead of two; a lone carriage
        // return or line feed also becomes one space.
        if (text[i] == u'\r' && i + 1 < text.Length() && text[i + 1] == u'\n')
            continue;
        line += (text[i] == u'\r' || text[i] == u'\n') ? u' ' : text[i];
    }
    return line;
}

// The controls must be in the order red, green, blue, alpha, the order TakeColourFields reads them
// in. The label goes on the first field alone.
void AddColourFields(qxSettingsForm& form, const int32_t (&controls)[4], const qxString& label, const qxColor& colour)
{
    const float components[] = {colour.r, colour.g, colour.b, colour.a};
    for (size_t i = 0; i < 4; ++i)
        form.AddFloat(controls[i], i == 0 ? label : qxString(), components[i] * kColourShownPerStored);
}

void TakeColourFields(qxSettingsForm& form, const int32_t (&controls)[4], qxColor& colour)
{
    float* const components[] = {&colour.r, &colour.g, &colour.b, &colour.a};
    for (size_t i = 0; i < 4; ++i)
    {
        float typed = 0.0f;
        // Repeats the multiplication of AddColourFields to get the number shown. Components that
        // did not change are left alone, because scaling a float up and back down may not return
        // the same value.
        if (FloatChanged(form, controls[i], *components[i] * kColourShownPerStored, typed))
            *components[i] = typed * kColourStoredPerShown;
    }
}
