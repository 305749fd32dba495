// qxEditMission: the mission root's appearance and link rules.
#include "editor/qxEditMission.h"

#include <algorithm>

// Gives the mission's box its fixed look and keeps its outgoing links as runtime handles in
// targets, which is registered under the Normal kind although AddLink and RemoveLink ignore the
// kind they are given.
qxEditMission::qxEditMission(qxScriptServices* services) : qxEditNodeOf(services)
{
    nodeKind = kMissionRootKind;
    name = u"Mission";
    SetGroupColours(qxNodeGroup::MissionRoot);
    SetTitleTextColour({255, 255, 255});
    SetTextColour({255, 255, 255});
    RegisterLinkList(kNormalLink, &targets);
}

void qxEditMission::AddLink(qxEditNode& target, int32_t)
{
    targets.push_back(target.GetRuntimeHandle());
}

void qxEditMission::RemoveLink(qxEditNode& target, int32_t)
{
    // Only the first match goes, so a handle added twice stays once; one not in the list changes
    // nothing.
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
