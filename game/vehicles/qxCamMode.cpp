// The camera messages' records register their names when the first one is made.
#include "vehicles/qxCamMode.h"

#include "core/qxMessageIds.h"

qxCamMode::qxCamMode()
{
    RegisterMessageName(kMessageId, u"qxCamMode");
}

qxCamModeOverride::qxCamModeOverride(int32_t mode_) : mode(mode_)
{
    RegisterMessageName(kMessageId, u"qxCamModeOverride");
}

qxCamOrientation::qxCamOrientation(int32_t mode_) : mode(mode_)
{
    RegisterMessageName(kMessageId, u"qxCamOrientation");
}
