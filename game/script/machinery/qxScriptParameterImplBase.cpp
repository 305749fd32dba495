// qxScriptParameterImplBase: the message table of the parameter objects.
#include "script/machinery/qxScriptParameterImplBase.h"

#include "script/machinery/qxScriptMessages.h"

qxScriptParameterImplBase::qxScriptParameterImplBase()
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
}
