// qxLoadSky: its saved fields, in file order, ahead of the qxTrigger part; the sky's replacement.
#include "script/actions/qxLoadSky.h"

#include "base/qxLog.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "world/qxAtomicFile.h"
#include "world/qxEnvironment.h"
#include "world/qxWorld.h"

#include <memory>

void qxLoadSky::Transfer(qxDumpFields& fields)
{
    fields.String(skyName);
    qxTrigger::Transfer(fields);
}

qxLoadSky::qxLoadSky(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxLoadSky::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    // The name comes from the script: only a folder inside the skies folder is read.
    if (!IsPlainRelativePath(skyName))
    {
        LogRepeatable(0, "qxLoadSky: \"%s\" is not a sky of the Skies folder", skyName);
    }
    else if (stage != nullptr)
    {
        qxWorld& city = *stage->city;
        auto environment = std::make_unique<qxEnvironment>();
        environment->CreateFromSky(u"Skies\\" + skyName, &city.GetDevice(), &city);
        city.TakeEnvironment(std::move(environment));
        stage->session->RequestSkyRefresh();
    }
    Fire();
}

void qxLoadSky::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}
