// The profile's settings as the script objects read them.
#include "script/machinery/qxScriptServices.h"

float GetEffectsSetting(const qxScriptServices* services)
{
    if (services == nullptr || services->profile == nullptr)
        return 1.0f;
    return services->profile->GetEffectsVolume();
}
