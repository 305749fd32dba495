// qxEditEventSourceOf<Runtime>: the link rules of the kinds whose Normal links go to enter and leave events, each
// into its own list of the runtime part (enterTargets, leaveTargets): the volume trigger, which sends the
// events, and the player-car trigger, which passes them on. A Normal link to any other node is refused; the
// other link kinds follow the lists the kind registers.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"
#include "editor/nodes/qxEditNodeRules.h"

template <typename Runtime> class qxEditEventSourceOf : public qxEditNodeOf<Runtime>
{
  public:
    explicit qxEditEventSourceOf(qxScriptServices* services) : qxEditNodeOf<Runtime>(services)
    {
        // Both under Normal: both are drawn and both count as already linked.
        this->RegisterLinkList(kNormalLink, &this->enterTargets);
        this->RegisterLinkList(kNormalLink, &this->leaveTargets);
    }

    bool MayLinkTo(qxEditNode& target, int32_t kind) override
    {
        return kind != kNormalLink || VolumeEventListFor(target, this->enterTargets, this->leaveTargets) != nullptr;
    }
    void AddLink(qxEditNode& target, int32_t kind) override
    {
        if (kind == kNormalLink)
            AddVolumeEventLink(target, this->enterTargets, this->leaveTargets);
        else
            qxEditNodeOf<Runtime>::AddLink(target, kind);
    }
    void RemoveLink(qxEditNode& target, int32_t kind) override
    {
        if (kind == kNormalLink)
            RemoveVolumeEventLink(target, this->enterTargets, this->leaveTargets);
        else
            qxEditNodeOf<Runtime>::RemoveLink(target, kind);
    }
};
