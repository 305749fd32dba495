// Sample force-feedback effects: the steering spring, the boost rumble and a knock from each side.
#include "tools/SampleBuilder.h"

#include "base/qxFileWriter.h"
#include "core/qxForceEffectFile.h"

namespace
{

bool WriteEffects(const qxString& name, const std::vector<qxForceEffectRecord>& effects)
{
    qxFileWriter out(name);
    qxForceEffectFile::Write(out, effects);
    return out.IsOpen();
}

qxForceEffectRecord Knock(int32_t direction)
{
    qxForceEffectRecord knock;
    knock.kind = qxForceConstant;
    knock.duration = 150;
    knock.direction = direction; // where the force comes from, in hundredths of a degree
    knock.magnitude = 10000;
    return knock;
}

} // namespace

bool WriteSampleEffects()
{
    // The wheel pulls back to the centre; the driver moves the centre with the steering (the offset).
    qxForceEffectRecord spring;
    spring.kind = qxForceSpring;
    for (qxForceCondition& condition : spring.conditions)
    {
        condition.positiveCoefficient = 6000;
        condition.negativeCoefficient = 6000;
        condition.deadBand = 200;
    }
    qxForceEffectRecord boost;
    boost.kind = qxForceSine;
    boost.duration = 400;
    boost.direction = 18000;
    boost.magnitude = 4000;
    boost.period = 60;

    return WriteEffects(u"Misc\\SteerSpring.FFE", {spring}) && WriteEffects(u"Misc\\Boost.FFE", {boost}) &&
           WriteEffects(u"Misc\\CollisionL.FFE", {Knock(27000)}) &&
           WriteEffects(u"Misc\\CollisionR.FFE", {Knock(9000)}) && WriteEffects(u"Misc\\CollisionF.FFE", {Knock(0)}) &&
           WriteEffects(u"Misc\\CollisionB.FFE", {Knock(18000)});
}
