// qxEditMission: the mission root's appearance and link rules.
#include "editor/nodes/qxEditMission.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxEditTypeLists.h"
#include "editor/nodes/qxSettingsForm.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{

// In the order of the numbers the file stores.
constexpr const char16_t* kAIModeNames[] = {u"Equal Type", u"Equal Color", u"Equal Class", u"Higher Class",
                                            u"Lower Class"};
// Indexed by team number, like the three team control arrays: label 2 belongs to the record whose
// team is 2.
constexpr const char16_t* kTeamLabels[] = {u"Red Team", u"Blue Team", u"Green Team", u"Gold Team"};

// Works on its own copy, so the caller's spelling survives the comparison.
qxString UpperCased(qxString text)
{
    text.ToUpper();
    return text;
}

// A team's list: the folder's car types, then the team's names that match none; the entries its names choose. A
// name matched ignoring case shows in its own spelling, so confirming stores it as it was.
void TeamEntries(const std::vector<qxString>& types, const std::vector<qxString>& cars, std::vector<qxString>& entries,
                 std::vector<int32_t>& chosen)
{
    // The folder's types come first, so an index below types.size() means the same file in both
    // lists.
    entries = types;
    chosen.clear();
    for (const qxString& car : cars)
    {
        const qxString key = UpperCased(car);
        int32_t index = -1;
        // Searches the folder's types but not the extra entries appended below, so an unknown name
        // listed twice gets two entries.
        for (size_t i = 0; i < types.size() && index < 0; ++i)
        {
            // Each type can be claimed once. With types A, B and cars A, a, the first car takes
            // index 0; the second finds it taken and is appended as index 2, so both survive a
            // confirmation.
            const bool taken = std::find(chosen.begin(), chosen.end(), static_cast<int32_t>(i)) != chosen.end();
            if (!taken && UpperCased(entries[i]) == key)
                index = static_cast<int32_t>(i);
        }
        if (index < 0)
        {
            entries.push_back(car);
            index = static_cast<int32_t>(entries.size()) - 1;
        }
        // Safe to overwrite during the search: a claimed entry is skipped by later cars, and
        // unclaimed ones still hold the folder's spelling.
        entries[static_cast<size_t>(index)] = car;
        chosen.push_back(index);
    }
    // Puts the indices in list order; the order in which the team named its cars is not kept here.
    std::sort(chosen.begin(), chosen.end());
}

// Forced colours are shown from 1; the extremes of int32 stay as they are rather than overflow.
int32_t ShownColour(int32_t stored)
{
    // A stored 0 shows as 1 and a stored -1 as 0.
    return stored < std::numeric_limits<int32_t>::max() ? stored + 1 : stored;
}
int32_t StoredColour(int32_t shown)
{
    // Undoes ShownColour except at the top of the range, where the largest int32 is shown
    // unchanged but would come back one lower; EditSettings compares before it converts for that
    // reason.
    return shown > std::numeric_limits<int32_t>::min() ? shown - 1 : shown;
}

} // namespace

qxEditMission::qxEditMission(qxScriptServices* services) : qxEditNodeOf(services)
{
    // A kind other than 0 also makes MayLinkTo refuse the mission itself as a target.
    nodeKind = kMissionRootKind;
    name = u"Mission";
    SetGroupColours(qxNodeGroup::MissionRoot);
    SetTitleTextColour({255, 255, 255});
    SetTextColour({255, 255, 255});
    RegisterLinkList(kNormalLink, &targets);
}

void qxEditMission::AddLink(qxEditNode& target, int32_t)
{
    // The handle is appended without a search, so linking the same target twice stores it twice.
    targets.push_back(target.GetRuntimeHandle());
}

void qxEditMission::RemoveLink(qxEditNode& target, int32_t)
{
    // Takes out the first matching handle, which undoes one AddLink; a target that is not in the
    // list changes nothing.
    const auto found = std::find(targets.begin(), targets.end(), target.GetRuntimeHandle());
    if (found != targets.end())
        targets.erase(found);
}

qxIntPoint qxEditMission::GetSize() const
{
    return {120, 60};
}

bool qxEditMission::MayLinkTo(qxEditNode& target, int32_t kind)
{
    return kind == kNormalLink && target.nodeKind == 0;
}

bool qxEditMission::EditSettings(qxEditorUserInterface& ui)
{
    // The record each team box shows; the others are kept as they are.
    std::array<const Team*, 4> shown{};
    // Holds copies, because the team list they come from is replaced on confirmation.
    std::vector<Team> kept;
    for (const Team& team : teams)
    {
        // The first record of a team number claims its box. For team numbers 1, 7, 1 the first
        // goes to Blue's box, while 7 and the second 1 go to kept.
        if (team.team >= 0 && team.team < 4 && shown[static_cast<size_t>(team.team)] == nullptr)
            shown[static_cast<size_t>(team.team)] = &team;
        else
            kept.push_back(team);
    }

    const std::vector<qxString> types = ListCarTypes();
    // The dialog sets the fields two abreast in this order: the header, the teams in pairs (their boxes, their
    // name keys, their car lists), the requirements, and each forced car beside its colour.
    qxSettingsForm form(kDialog, u"Mission", u"");
    // The texts are keys of the language files, numbers: the labels say so.
    form.AddInt(kNameControl, u"Name key", nameKey);
    form.AddInt(kDescriptionControl, u"Description key", descriptionKey);
    form.AddText(kInternalNameControl, u"Internal Name", internalName, true);
    form.AddText(kImageNameControl, u"Image Name", imageName, true);
    form.AddCheck(kAllowStartControl, u"Allow Start", allowStart != 0);
    form.AddCheck(kPauseOnStartControl, u"Pause On Start", pauseOnStart != 0);
    form.AddCheck(kMultiplayControl, u"Multiplay", multiplay != 0);
    form.AddCheck(kPlayOnceControl, u"Play once", playOnce != 0);
    std::array<std::vector<qxString>, 4> entries;
    std::array<std::vector<int32_t>, 4> chosen;
    // Entries and chosen have to outlive the dialog: the selection comes back as indices into
    // these same entries. A team without a record starts with the plain folder list and nothing
    // chosen.
    for (size_t i = 0; i < 4; ++i)
        TeamEntries(types, shown[i] != nullptr ? shown[i]->cars : std::vector<qxString>(), entries[i], chosen[i]);
    // The first pass lays out teams 0 and 1, the second teams 2 and 3. Within a pass each kind of
    // field is added for both teams before the next kind, which puts the pair side by side.
    for (const size_t first : {size_t{0}, size_t{2}})
    {
        for (size_t i = first; i < first + 2; ++i)
            form.AddCheck(kTeamControls[i], kTeamLabels[i], shown[i] != nullptr);
        for (size_t i = first; i < first + 2; ++i)
            form.AddInt(kTeamNameControls[i], u"Team name key", shown[i] != nullptr ? shown[i]->nameKey : 0);
        for (size_t i = first; i < first + 2; ++i)
            form.AddMultiSelect(kTeamCarControls[i], u"", entries[i], chosen[i]);
    }
    form.AddInt(kRespectControl, u"Respect", requiredRespect);
    form.AddInt(kMoneyControl, u"Money", requiredMoney);
    form.AddInt(kContactsControl, u"Contacts", contacts);
    form.AddChoice(kAIModeControl, u"AI Mode", NameTexts(kAIModeNames), aiMode);
    // Only the first row carries the labels; they head the columns of car names and colours.
    for (size_t i = 0; i < forcedCars.size(); ++i)
    {
        form.AddText(kForcedCarControls[i], i == 0 ? u"Forced cars:" : u"", forcedCars[i].car, true);
        form.AddInt(kForcedColourControls[i], i == 0 ? u"Forced colors" : u"", ShownColour(forcedCars[i].colour));
    }
    // Everything gathered so far is in local variables, so cancelling leaves the mission
    // untouched.
    if (!ui.RunSettings(form))
        return false;

    nameKey = form.GetInt(kNameControl, nameKey);
    descriptionKey = form.GetInt(kDescriptionControl, descriptionKey);
    internalName = form.GetText(kInternalNameControl, internalName);
    imageName = form.GetText(kImageNameControl, imageName);
    // The flags are written back as 0 or 1, whatever nonzero number the file held.
    allowStart = form.GetInt(kAllowStartControl, allowStart) != 0 ? 1 : 0;
    pauseOnStart = form.GetInt(kPauseOnStartControl, pauseOnStart) != 0 ? 1 : 0;
    multiplay = form.GetInt(kMultiplayControl, multiplay) != 0 ? 1 : 0;
    std::vector<Team> edited;
    for (size_t i = 0; i < 4; ++i)
    {
        // An unticked box drops the team's record together with its name key and cars; ticking one
        // that had no record creates it.
        if (form.GetInt(kTeamControls[i], 0) == 0)
            continue;
        Team& team = edited.emplace_back();
        team.team = static_cast<int32_t>(i);
        team.nameKey = form.GetInt(kTeamNameControls[i], 0);
        for (const int32_t index : form.GetSelected(kTeamCarControls[i], {}))
        {
            // Turns each selected index back into a name and skips an index that fits no entry.
            if (index >= 0 && static_cast<size_t>(index) < entries[i].size())
                team.cars.push_back(entries[i][static_cast<size_t>(index)]);
        }
    }
    // Records without a box go behind the edited ones in their old relative order, so the first
    // record of a number still claims the box next time.
    edited.insert(edited.end(), kept.begin(), kept.end());
    // The pointers in shown refer to the old records and must not be used from here on.
    teams = std::move(edited);
    requiredRespect = form.GetInt(kRespectControl, requiredRespect);
    requiredMoney = form.GetInt(kMoneyControl, requiredMoney);
    contacts = form.GetInt(kContactsControl, contacts);
    aiMode = ChosenIndex(form, kAIModeControl, kAIModeNames, aiMode);
    playOnce = form.GetInt(kPlayOnceControl, playOnce) != 0 ? 1 : 0;
    for (size_t i = 0; i < forcedCars.size(); ++i)
    {
        forcedCars[i].car = form.GetText(kForcedCarControls[i], forcedCars[i].car);
        // Computed from the colour still stored, so it equals the number the form was filled with.
        const int32_t shownColour = ShownColour(forcedCars[i].colour);
        const int32_t typed = form.GetInt(kForcedColourControls[i], shownColour);
        // Converts only a changed number. An untouched field showing the largest int32 would
        // otherwise be stored one lower.
        if (typed != shownColour)
            forcedCars[i].colour = StoredColour(typed);
    }
    return true;
}
