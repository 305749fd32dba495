// qxScriptParameterImplBase: the message table of the parameter objects.
#include "script/qxScriptParameterImplBase.h"

#include "script/qxScriptMessages.h"

qxScriptParameterImplBase::qxScriptParameterImplBase()
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
}
