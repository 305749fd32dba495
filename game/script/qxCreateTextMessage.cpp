// qxCreateTextMessage: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxCreateTextMessage.h"

#include "script/qxDumpFields.h"

void qxCreateTextMessage::Transfer(qxDumpFields& fields)
{
    fields.String(iconName);
    fields.Int(messageKey);
    fields.Byte(absolute);
    qxTrigger::Transfer(fields);
}
