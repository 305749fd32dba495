// qxEditCreateAIDriverTrigger: its link lists, its summary and its settings dialog.
#include "editor/nodes/qxEditCreateAIDriverTrigger.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

namespace
{

// A flag of the runtime part and the check box that shows it.
struct qxDriverFlag
{
    int32_t control;
    const char16_t* label;
    // A pointer to member, so that one constant table can read and write the flag on whichever
    // node it is applied to. The type matches the byte flags of qxCreateAIDriver.
    uint8_t qxCreateAIDriver::*field;
};

// EditSettings walks this table twice, once to add the check boxes and once to read them back, so
// a flag added here is both shown and stored. The boxes are added in this order.
constexpr qxDriverFlag kDriverFlags[] = {
    {qxEditCreateAIDriverTrigger::kFollowPathControl, u"Follow Path", &qxCreateAIDriver::followPath},
    {qxEditCreateAIDriverTrigger::kSpawnNearControl, u"Spawn near target", &qxCreateAIDriver::spawnNearTarget},
    {qxEditCreateAIDriverTrigger::kRespawnNearControl, u"Respawn near target", &qxCreateAIDriver::respawnNearTarget},
    {qxEditCreateAIDriverTrigger::kSpawnRocketsControl, u"Spawn Rockets", &qxCreateAIDriver::spawnRockets},
    {qxEditCreateAIDriverTrigger::kHornControl, u"Turn on horn", &qxCreateAIDriver::horn},
    {qxEditCreateAIDriverTrigger::kLightsControl, u"Turn on lights", &qxCreateAIDriver::lights},
    {qxEditCreateAIDriverTrigger::kNonAggressiveControl, u"Non agressive", &qxCreateAIDriver::nonAggressive},
    {qxEditCreateAIDriverTrigger::kWeaponControlControl, u"Allow weapon control",
     &qxCreateAIDriver::allowWeaponControl},
    {qxEditCreateAIDriverTrigger::kBoostControlControl, u"Allow boost control", &qxCreateAIDriver::allowBoostControl},
    {qxEditCreateAIDriverTrigger::kCrushTrafficControl, u"Crush Traffic", &qxCreateAIDriver::crushTraffic},
};

} // namespace

qxEditCreateAIDriverTrigger::qxEditCreateAIDriverTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(3);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &carTriggers);
    RegisterLinkList(kTargetLink, &route);
    // Named with its class because a virtual call made in a constructor goes no further than the
    // class being built. A derived class with its own summary has to refresh it in its own
    // constructor.
    qxEditCreateAIDriverTrigger::RefreshSummary();
}

bool qxEditCreateAIDriverTrigger::CanStartLink(int32_t kind) const
{
    // Only the range is checked, not the links already made: car triggers and route are both
    // lists, so a further Subject or Target link may be started at any time.
    return kind >= 0 && kind < kLinkKindCount;
}

bool qxEditCreateAIDriverTrigger::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Create AI Driver", u"");
    form.AddInt(kWeaponLevelControl, u"Weapon Level", weaponLevel);
    form.AddText(kFirstPathNodeControl, u"First Path Node", firstPathNode, true);
    for (const qxDriverFlag& flag : kDriverFlags)
        form.AddCheck(flag.control, flag.label, this->*flag.field != 0);
    form.AddFloat(kMaxVelocityControl, u"Max Velocity", maxVelocity);
    form.AddFloat(kMaxAccelerationControl, u"Max Acceleration", maxAcceleration);
    form.AddText(kDriverControl, u"Driver", driverName, true);
    form.AddFloat(kPriorityControl, u"Priority", priority);
    // Up to here the form holds only values read from the node, so leaving on a cancel keeps each
    // field as it was.
    if (!ui.RunSettings(form))
        return false;
    weaponLevel = form.GetInt(kWeaponLevelControl, weaponLevel);
    firstPathNode = form.GetText(kFirstPathNodeControl, firstPathNode);
    // The flag is stored as exactly 0 or 1. One loaded as 5 shows as ticked and, if left ticked,
    // becomes 1 when the dialog is confirmed.
    for (const qxDriverFlag& flag : kDriverFlags)
        this->*flag.field = form.GetInt(flag.control, this->*flag.field) != 0 ? 1 : 0;
    maxVelocity = form.GetFloat(kMaxVelocityControl, maxVelocity);
    maxAcceleration = form.GetFloat(kMaxAccelerationControl, maxAcceleration);
    driverName = form.GetText(kDriverControl, driverName);
    priority = form.GetFloat(kPriorityControl, priority);
    RefreshSummary();
    return true;
}

void qxEditCreateAIDriverTrigger::RefreshSummary()
{
    // The first two lines say "Random" but read the flags the dialog labels "Spawn near target"
    // and "Respawn near target".
    summaryLines.SetLine(0, FormatString("Random spawn: %s", BoolText(spawnNearTarget != 0)));
    summaryLines.SetLine(1, FormatString("Random respawn: %s", BoolText(respawnNearTarget != 0)));
    summaryLines.SetLine(2, FormatString("Follow path: %s", BoolText(followPath != 0)));
    SetGroupColours(qxNodeGroup::Action);
}
