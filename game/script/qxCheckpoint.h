// qxCheckpoint: a race gate placed by the script.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCheckpoint : public qxTrigger
{
    QX_DECLARE_CLASS(qxCheckpoint)

  public:
    explicit qxCheckpoint(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    qxVector3 position;
    qxQuaternion rotation;
    qxString modelName = u"Checkpoint.QXM";
    qxString soundName = u"Checkpoint.WAV";
    qxString hudImage = u"Checkpoint.QXT";
    // Draw the gate even when it is not pending for the local player
    uint8_t alwaysVisible = 0;
    // Edited and kept; the game does not use it
    uint8_t hidden = 0;
    // Edited and kept; the game does not use it
    uint8_t silent = 0;
    // Seconds added to a registered car's checkpoint time
    float time = 20.0f;
    // Fired with qxTriggerAlternateMessage when a car passes
    std::vector<int32_t> alternateTargets;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
