// qxDestroyAIDriver: its saved fields, in file order, ahead of the qxTrigger part; ending the drivers.
#include "script/actions/qxDestroyAIDriver.h"

#include "characters/qxDriver.h"
#include "core/qxEntityManager.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "vehicles/qxCar.h"

#include <algorithm>
#include <vector>

void qxDestroyAIDriver::Transfer(qxDumpFields& fields)
{
    fields.Byte(keepCar);
    qxTrigger::Transfer(fields);
}

qxDestroyAIDriver::qxDestroyAIDriver(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
}

void qxDestroyAIDriver::OnTrigger()
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    std::vector<int32_t> handled;
    for (const int32_t car : CollectReportedTargets(*scene, targets))
    {
        if (std::find(handled.begin(), handled.end(), car) != handled.end())
            continue;
        handled.push_back(car);
        // Only a car has a driver to take out: any other kind reported is skipped.
        auto* const found = scene->Find<qxCar>(car);
        qxDriver* const driver = found != nullptr ? found->GetDriver() : nullptr;
        if (driver == nullptr)
            continue;
        // Detached first, the car stays when its driver goes (a computer driver leaving takes its car with it).
        if (keepCar != 0)
            driver->SetCar(nullptr);
        driver->Destroy();
    }
}
