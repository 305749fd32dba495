// qxToolTable: the table's rows and the factories of the node kinds built so far.
#include "editor/nodes/qxToolTable.h"

#include "editor/nodes/qxEditCheckpoint.h"
#include "editor/nodes/qxEditCompareTrigger.h"
#include "editor/nodes/qxEditControlItem.h"
#include "editor/nodes/qxEditCountTrigger.h"
#include "editor/nodes/qxEditCreateAIDriverTrigger.h"
#include "editor/nodes/qxEditCreateCameraTrigger.h"
#include "editor/nodes/qxEditCreateCarTrigger.h"
#include "editor/nodes/qxEditCreateCharacter.h"
#include "editor/nodes/qxEditCreateCharacterAI.h"
#include "editor/nodes/qxEditCreateDriverTrigger.h"
#include "editor/nodes/qxEditCreatePed.h"
#include "editor/nodes/qxEditCreateSound.h"
#include "editor/nodes/qxEditCreateTextMessage.h"
#include "editor/nodes/qxEditCutSceneBars.h"
#include "editor/nodes/qxEditDelayTrigger.h"
#include "editor/nodes/qxEditDestroyAIDriver.h"
#include "editor/nodes/qxEditDestroyEntity.h"
#include "editor/nodes/qxEditDestroySound.h"
#include "editor/nodes/qxEditDisableTrigger.h"
#include "editor/nodes/qxEditDummyTrigger.h"
#include "editor/nodes/qxEditEnableTrigger.h"
#include "editor/nodes/qxEditEndGame.h"
#include "editor/nodes/qxEditEnterEvent.h"
#include "editor/nodes/qxEditEntityCache.h"
#include "editor/nodes/qxEditEntityKilledEvent.h"
#include "editor/nodes/qxEditFinish.h"
#include "editor/nodes/qxEditGiveItem.h"
#include "editor/nodes/qxEditHUDLink.h"
#include "editor/nodes/qxEditHurtEntity.h"
#include "editor/nodes/qxEditKeyTrigger.h"
#include "editor/nodes/qxEditLeaveEvent.h"
#include "editor/nodes/qxEditLoadSky.h"
#include "editor/nodes/qxEditMPAction.h"
#include "editor/nodes/qxEditMPCreateCar.h"
#include "editor/nodes/qxEditMPScoreMenu.h"
#include "editor/nodes/qxEditModCharacter.h"
#include "editor/nodes/qxEditModifyPed.h"
#include "editor/nodes/qxEditNearEvent.h"
#include "editor/nodes/qxEditPlayMusic.h"
#include "editor/nodes/qxEditPlayerCarTrigger.h"
#include "editor/nodes/qxEditRandomTrigger.h"
#include "editor/nodes/qxEditResetTrigger.h"
#include "editor/nodes/qxEditRushCreatePlayer.h"
#include "editor/nodes/qxEditRushEndGame.h"
#include "editor/nodes/qxEditRushStart.h"
#include "editor/nodes/qxEditScreenImage.h"
#include "editor/nodes/qxEditScriptClean.h"
#include "editor/nodes/qxEditScriptLink.h"
#include "editor/nodes/qxEditScriptParameter.h"
#include "editor/nodes/qxEditShowModel.h"
#include "editor/nodes/qxEditSpawnBoss.h"
#include "editor/nodes/qxEditSpawnPedestrians.h"
#include "editor/nodes/qxEditSpawnTraffic.h"
#include "editor/nodes/qxEditTextNote.h"
#include "editor/nodes/qxEditTimeScalar.h"
#include "editor/nodes/qxEditTimeTrigger.h"
#include "editor/nodes/qxEditTriggerTarget.h"
#include "editor/nodes/qxEditVolumeTrigger.h"

#include "script/machinery/qxSerializeLoad.h"

#include <iterator>

namespace
{

using qxFactoryMaker = std::unique_ptr<qxEditNodeFactory> (*)(const qxString& label);

// Each instantiation is a plain function with the qxFactoryMaker signature, so a constexpr row can
// hold its address even though the factory itself is only created at run time. The node class is
// fixed by the template argument, the label is passed in by the caller, and the caller owns the
// result.
template <typename Node> std::unique_ptr<qxEditNodeFactory> MakeFactory(const qxString& label)
{
    return std::make_unique<qxEditNodeFactoryOf<Node>>(label);
}

// One tool as constant data. It holds only integers, pointers to literals and a function pointer,
// which lets the whole of kRows be constexpr; the qxToolTable constructor turns each row into a
// qxToolEntry, which owns its label and factory.
struct qxToolRow
{
    // The index into m_entries, which the constructor uses without a range check. It has to lie
    // between 1 and 63 and occur only once, since a repeated number would overwrite one entry and
    // leave another at its defaults. The static_assert below compares the number of rows, not
    // these values.
    int32_t entry;
    const char* label;
    // Different in each row, but not in entry order: tool 1 has 1059 and tool 2 has 1056. Neither
    // number can be computed from the other.
    int32_t control;
    // Not unique, so an icon cannot identify a tool: the Normal and Alternate link tools share
    // 173, and several of the last rows share 283.
    int32_t icon;
    // Null in rows 1 to 5. The name cannot be derived from the runtime class by adding a prefix:
    // row 17 pairs qxEditCreateCarTrigger with qxCreateCar, and row 45 pairs qxEditModCharacter
    // with qxModifyCharacter.
    const char* editorClass;
    // Plain data that is not passed to makeFactory. The factory's kind comes from the template
    // argument at the end of the row, so the names and that argument have to be changed together.
    const char* runtimeClass;
    // Null until the kind is built.
    qxFactoryMaker makeFactory;
};

// clang-format off
constexpr qxToolRow kRows[] = {
    {1, "Edit/Select arrow", 1059, 170, nullptr, nullptr, nullptr},
    {2, "Make Normal Link", 1056, 173, nullptr, nullptr, nullptr},
    {3, "Make Target Link", 1058, 172, nullptr, nullptr, nullptr},
    {4, "Make Subject Link", 1061, 171, nullptr, nullptr, nullptr},
    {5, "Make Alternate Link", 1063, 173, nullptr, nullptr, nullptr},
    {6, "Text Note", 1062, 174, "qxEditTextNote", "qxTextNote", &MakeFactory<qxEditTextNote>},
    {7, "Dummy Trigger", 1033, 149, "qxEditDummyTrigger", "qxDummyTrigger", &MakeFactory<qxEditDummyTrigger>},
    {8, "Time Trigger", 1038, 156, "qxEditTimeTrigger", "qxTimeTrigger", &MakeFactory<qxEditTimeTrigger>},
    {9, "Count Trigger", 1054, 204, "qxEditCountTrigger", "qxCountTrigger", &MakeFactory<qxEditCountTrigger>},
    {10, "Reset Trigger", 1034, 205, "qxEditResetTrigger", "qxResetTrigger", &MakeFactory<qxEditResetTrigger>},
    {11, "Enable Trigger", 1069, 222, "qxEditEnableTrigger", "qxEnableTrigger", &MakeFactory<qxEditEnableTrigger>},
    {12, "Disable Trigger", 1047, 223, "qxEditDisableTrigger", "qxDisableTrigger", &MakeFactory<qxEditDisableTrigger>},
    {13, "Volume Trigger", 1043, 181, "qxEditVolumeTrigger", "qxVolumeTrigger", &MakeFactory<qxEditVolumeTrigger>},
    {14, "Key Trigger", 1036, 206, "qxEditKeyTrigger", "qxKeyTrigger", &MakeFactory<qxEditKeyTrigger>},
    {15, "Random Trigger", 1042, 207, "qxEditRandomTrigger", "qxRandomTrigger", &MakeFactory<qxEditRandomTrigger>},
    {16, "Delay Trigger", 1041, 233, "qxEditDelayTrigger", "qxDelayTrigger", &MakeFactory<qxEditDelayTrigger>},
    {17, "Create Car", 1035, 225, "qxEditCreateCarTrigger", "qxCreateCar", &MakeFactory<qxEditCreateCarTrigger>},
    {18, "Create Human Driver", 1037, 203, "qxEditCreateDriverTrigger", "qxCreateHumanDriver",
     &MakeFactory<qxEditCreateDriverTrigger>},
    {19, "Create AI Driver", 1039, 201, "qxEditCreateAIDriverTrigger", "qxCreateAIDriver",
     &MakeFactory<qxEditCreateAIDriverTrigger>},
    {20, "Destroy AI Driver", 1049, 228, "qxEditDestroyAIDriver", "qxDestroyAIDriver",
     &MakeFactory<qxEditDestroyAIDriver>},
    {21, "Create Camera", 1040, 202, "qxEditCreateCameraTrigger", "qxCreateCamera",
     &MakeFactory<qxEditCreateCameraTrigger>},
    {22, "Create Sound", 1070, 230, "qxEditCreateSound", "qxCreateSound", &MakeFactory<qxEditCreateSound>},
    {23, "Destroy Sound", 1048, 226, "qxEditDestroySound", "qxDestroySound", &MakeFactory<qxEditDestroySound>},
    {24, "Create Text Message", 1050, 227, "qxEditCreateTextMessage", "qxCreateTextMessage",
     &MakeFactory<qxEditCreateTextMessage>},
    {25, "Destroy Entity", 1071, 234, "qxEditDestroyEntity", "qxDestroyEntity", &MakeFactory<qxEditDestroyEntity>},
    {26, "Enter Event", 1045, 229, "qxEditEnterEvent", "qxEnterEvent", &MakeFactory<qxEditEnterEvent>},
    {27, "Leave Event", 1052, 236, "qxEditLeaveEvent", "qxLeaveEvent", &MakeFactory<qxEditLeaveEvent>},
    {28, "Entity Killed Event", 1053, 264, "qxEditEntityKilledEvent", "qxEntityKilledEvent",
     &MakeFactory<qxEditEntityKilledEvent>},
    {29, "Create Pedestrian", 1064, 261, "qxEditCreatePed", "qxCreatePed", &MakeFactory<qxEditCreatePed>},
    {30, "Modify Ped", 1066, 278, "qxEditModifyPed", "qxModifyPed", &MakeFactory<qxEditModifyPed>},
    {31, "Screen Image", 1073, 239, "qxEditScreenImage", "qxScreenImage", &MakeFactory<qxEditScreenImage>},
    {32, "Create Trigger Target", 1065, 240, "qxEditTriggerTarget", "qxTriggerTarget",
     &MakeFactory<qxEditTriggerTarget>},
    {33, "HUD Link", 1074, 265, "qxEditHUDLink", "qxHUDLink", &MakeFactory<qxEditHUDLink>},
    {34, "Near Event", 1075, 266, "qxEditNearEvent", "qxNearEvent", &MakeFactory<qxEditNearEvent>},
    {35, "Time Scalar", 1076, 267, "qxEditTimeScalar", "qxTimeScalar", &MakeFactory<qxEditTimeScalar>},
    {36, "Player-Car Trigger", 1077, 268, "qxEditPlayerCarTrigger", "qxPlayerCarTrigger",
     &MakeFactory<qxEditPlayerCarTrigger>},
    {37, "Script Clean", 1078, 269, "qxEditScriptClean", "qxScriptClean", &MakeFactory<qxEditScriptClean>},
    {38, "Script Link", 1079, 270, "qxEditScriptLink", "qxScriptLink", &MakeFactory<qxEditScriptLink>},
    {39, "Give Item", 1080, 263, "qxEditGiveItem", "qxGiveItem", &MakeFactory<qxEditGiveItem>},
    {40, "Control Item", 1081, 271, "qxEditControlItem", "qxControlItem", &MakeFactory<qxEditControlItem>},
    {41, "Show Model", 1082, 272, "qxEditShowModel", "qxShowModel", &MakeFactory<qxEditShowModel>},
    {42, "Cutscene Bars", 1083, 273, "qxEditCutSceneBars", "qxCutSceneBars", &MakeFactory<qxEditCutSceneBars>},
    {43, "Hurt Entity", 1090, 274, "qxEditHurtEntity", "qxHurtEntity", &MakeFactory<qxEditHurtEntity>},
    {44, "Create Character", 1085, 275, "qxEditCreateCharacter", "qxCreateCharacter",
     &MakeFactory<qxEditCreateCharacter>},
    {45, "Modify Character", 1086, 276, "qxEditModCharacter", "qxModifyCharacter", &MakeFactory<qxEditModCharacter>},
    {46, "Create AI Character", 1087, 277, "qxEditCreateCharacterAI", "qxCreateCharacterAI",
     &MakeFactory<qxEditCreateCharacterAI>},
    {47, "End Game", 1072, 231, "qxEditEndGame", "qxEndGame", &MakeFactory<qxEditEndGame>},
    {48, "Compare Trigger", 1044, 1113, "qxEditCompareTrigger", "qxCompareTrigger", &MakeFactory<qxEditCompareTrigger>},
    {49, "Spawn Traffic", 1091, 279, "qxEditSpawnTraffic", "qxSpawnTraffic", &MakeFactory<qxEditSpawnTraffic>},
    {50, "Spawn Pedestrians", 1089, 280, "qxEditSpawnPedestrians", "qxSpawnPedestrians",
     &MakeFactory<qxEditSpawnPedestrians>},
    {51, "Load Sky", 1068, 281, "qxEditLoadSky", "qxLoadSky", &MakeFactory<qxEditLoadSky>},
    {52, "Play Music", 1084, 282, "qxEditPlayMusic", "qxPlayMusic", &MakeFactory<qxEditPlayMusic>},
    {53, "Spawn Boss", 1088, 283, "qxEditSpawnBoss", "qxSpawnBoss", &MakeFactory<qxEditSpawnBoss>},
    {54, "Script Parameter", 1092, 281, "qxEditScriptParameter", "qxScriptParameter",
     &MakeFactory<qxEditScriptParameter>},
    {55, "MP Create Car", 1094, 282, "qxEditMPCreateCar", "qxMPCreateCar", &MakeFactory<qxEditMPCreateCar>},
    {56, "MP Score Menu", 1093, 283, "qxEditMPScoreMenu", "qxMPScoreMenu", &MakeFactory<qxEditMPScoreMenu>},
    {57, "Entity Cache", 1095, 283, "qxEditEntityCache", "qxEntityCache", &MakeFactory<qxEditEntityCache>},
    {58, "MP Action", 1096, 283, "qxEditMPAction", "qxMPAction", &MakeFactory<qxEditMPAction>},
    {59, "Checkpoint", 1046, 283, "qxEditCheckpoint", "qxCheckpoint", &MakeFactory<qxEditCheckpoint>},
    {60, "Finish", 1051, 283, "qxEditFinish", "qxFinish", &MakeFactory<qxEditFinish>},
    {61, "Create Rush player", 1097, 283, "qxEditRushCreatePlayer", "qxRushCreatePlayer",
     &MakeFactory<qxEditRushCreatePlayer>},
    {62, "Rush end game", 1099, 283, "qxEditRushEndGame", "qxRushEndGame", &MakeFactory<qxEditRushEndGame>},
    {63, "Rush start", 1098, 283, "qxEditRushStart", "qxRushStart", &MakeFactory<qxEditRushStart>},
};
// clang-format on
static_assert(std::size(kRows) == qxToolTable::kEntryCount - 1);

} // namespace

// Fills the entries from kRows and then numbers them. Entry 0 has no row, so it keeps the defaults
// of qxToolEntry, the label "None" and a null factory, and GetEntry relies on it as the answer for
// a bad index.
qxToolTable::qxToolTable()
{
    for (const qxToolRow& row : kRows)
    {
        // The row names its own slot, so its position in kRows does not matter: the row with entry
        // 17 fills m_entries[17] wherever it stands.
        qxToolEntry& entry = m_entries[static_cast<size_t>(row.entry)];
        // Has to be set before the factory is made below, because the maker is given entry.label
        // and would otherwise receive the default "None".
        entry.label = row.label;
        entry.controlId = row.control;
        entry.iconId = row.icon;
        // Only the pointers are stored for the two class names. That holds because they point to
        // string literals, which live as long as the program; a name built at run time would need
        // an owner.
        entry.editorClass = row.editorClass;
        entry.runtimeClass = row.runtimeClass;
        // The arrow and the four link tools have no maker. Their factory stays null, which is how
        // GetFactory reports a tool that makes no node and how PrimeReader knows to skip it.
        if (row.makeFactory != nullptr)
            entry.factory = row.makeFactory(entry.label);
    }
    // Runs over all 64 entries rather than over the rows, so entry 0 is numbered too. Afterwards
    // toolIndex equals the position in the array, and code that holds just an entry can tell which
    // tool it is.
    for (int32_t i = 0; i < kEntryCount; ++i)
        m_entries[static_cast<size_t>(i)].toolIndex = i;
}

// The result is a reference into the table, valid while the table exists, and callers need no null
// test because a bad index yields an entry as well.
const qxToolEntry& qxToolTable::GetEntry(int32_t index) const
{
    // The range is tested on the signed value before the cast, since -1 converted to size_t would
    // become a huge index. Both -1 and 64 give entry 0, while 63 gives the last tool.
    return m_entries[index >= 0 && index < kEntryCount ? static_cast<size_t>(index) : 0];
}

// The table keeps ownership of the factories: the reader is handed raw pointers, which are valid
// only as long as this table exists.
void qxToolTable::PrimeReader(qxSerializeLoad& reader) const
{
    // Goes by ascending index whatever the order of kRows, so Text Note (6) is registered first
    // and Rush start (63) last.
    for (const qxToolEntry& entry : m_entries)
    {
        // Skips entries 0 to 5, which have no factory, so the reader is never given a null one.
        if (entry.factory != nullptr)
            reader.RegisterFactory(entry.factory.get());
    }
}

// Translates a palette number into the link kind used by the nodes' link lists. The case numbers
// repeat the entry column of kRows, so renumbering the link tools there means changing them here
// as well.
int32_t LinkKindOfTool(int32_t tool)
{
    // Tool 3, "Make Target Link", gives kTargetLink, whereas the arrow (1) and the first node tool
    // (6) both fall through to the default.
    switch (tool)
    {
    case 2:
        return kNormalLink;
    case 3:
        return kTargetLink;
    case 4:
        return kSubjectLink;
    case 5:
        return kAlternateLink;
    default:
        // Also the answer for 0, negative numbers and numbers beyond the table, so a caller can
        // pass any tool number but has to check for -1 before using the result as a link kind.
        return -1;
    }
}
