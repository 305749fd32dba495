// qxShowModel: shows a model (an arrow by default) at a placed pose, or carried by reported entities.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxShowModel : public qxTrigger
{
    QX_DECLARE_CLASS(qxShowModel)

  public:
    explicit qxShowModel(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    qxString modelName = u"Models\\Arrow.QXM";
    // Edited and kept; the game does not use it
    uint8_t collision = 0;
    // Triggers whose last reported entity carries a copy of the model
    std::vector<int32_t> subjectTriggers;
    // The local pose
    qxVector3 position;
    qxQuaternion rotation;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
