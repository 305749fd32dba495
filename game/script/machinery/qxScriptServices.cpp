// The profile's settings as the script objects read them, and the script an object came from.
#include "script/machinery/qxScriptServices.h"

float GetEffectsSetting(const qxScriptServices* services)
{
    if (services == nullptr || services->profile == nullptr)
        return 1.0f;
    return services->profile->GetEffectsVolume();
}

qxString ScriptOfObject(const qxScriptServices& services, const qxEntityManager* scene, int32_t handle)
{
    // The newest first: a handle taken again after a wrap belongs to the later read.
    for (auto origin = services.origins.rbegin(); origin != services.origins.rend(); ++origin)
    {
        if (origin->scene == scene && handle >= origin->first && handle < origin->end)
            return origin->path;
    }
    return u"the mission";
}

bool MayCreate(const qxScriptStage& stage, qxCreationLimits::Kind kind, const char* maker,
               qxCreationLimits::Asker asker, qxRepeatCount* repeats)
{
    return stage.limits == nullptr || stage.limits->MayCreate(kind, maker, asker, repeats);
}
