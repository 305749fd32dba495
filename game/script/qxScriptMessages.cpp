// Stand-in for mission scripting: the scene-reset message record.
#include "script/qxScriptMessages.h"

#include "core/qxMessageIds.h"

qxTriggerDestroy::qxTriggerDestroy()
{
    RegisterMessageName(kMessageId, u"qxTriggerDestroy");
}
