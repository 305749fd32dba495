// Mission scripts for the select screen's tests, written by the object dump's writer: one start trigger with
// the chosen header, or a script whose only root is not a start trigger.
#pragma once

#include "base/qxMemoryWriter.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxSerializeSave.h"

#include <array>
#include <cstdint>
#include <vector>

struct qxFixtureMission
{
    int32_t nameKey = 0;
    int32_t descriptionKey = 0;
    int32_t requiredMoney = 0;
    int32_t requiredRespect = 0;
    int32_t aiMode = 0;
    uint8_t playOnce = 0;
    std::array<qxStartTrigger::ForcedCar, 4> forcedCars{};
};

inline std::vector<uint8_t> FixtureMissionBytes(const qxFixtureMission& mission)
{
    qxServerRouter scene;
    qxStartTrigger start;
    scene.AddObject(&start);
    start.nameKey = mission.nameKey;
    start.descriptionKey = mission.descriptionKey;
    start.requiredMoney = mission.requiredMoney;
    start.requiredRespect = mission.requiredRespect;
    start.aiMode = mission.aiMode;
    start.playOnce = mission.playOnce;
    start.forcedCars = mission.forcedCars;
    qxMemoryWriter out(u"Fixture.qxScript");
    qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
    return out.Bytes();
}

inline std::vector<uint8_t> ScriptWithoutStartBytes()
{
    qxServerRouter scene;
    qxDummyTrigger dummy;
    scene.AddObject(&dummy);
    qxMemoryWriter out(u"Fixture.qxScript");
    qxSerializeSave(&scene).WriteDump(out, {dummy.GetHandle()});
    return out.Bytes();
}
