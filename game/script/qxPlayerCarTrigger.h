// qxPlayerCarTrigger: a splitter that passes the three volume messages on to three lists. Only the mission
// editor makes it (the game's class registry leaves it out, so a script holding one is refused).
//
// Like qxVolumeTrigger it is laid out like a trigger without being one; its message table has no fallback,
// and it does not answer qxTriggerDestroy, so whoever made it deletes it.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxScriptObject.h"

#include <cstdint>
#include <vector>

class qxPlayerCarTrigger : public qxScriptObject
{
    QX_DECLARE_CLASS(qxPlayerCarTrigger)

  public:
    // Its enabled flag is kept for the layout; nothing reads it.
    explicit qxPlayerCarTrigger(qxScriptServices* services = nullptr) : qxScriptObject(services) {}

    // The editor's normal links; the game never reads them.
    std::vector<int32_t> targets;
    std::vector<int32_t> enterTargets;
    std::vector<int32_t> leaveTargets;
    std::vector<int32_t> nearTargets;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
