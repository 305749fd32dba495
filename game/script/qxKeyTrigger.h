// qxKeyTrigger: waits, once armed, for one of its keys to go down, come up or be held, then fires.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxKeyTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxKeyTrigger)

  public:
    explicit qxKeyTrigger(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // 0 pressed, 1 released, 2 held
    int32_t keyMode = 0;
    // Input codes (Space, numeric-pad Enter, Enter for a new object)
    std::vector<int32_t> keyCodes{57, 156, 28};

  protected:
    void Transfer(qxDumpFields& fields) override;
};
