// qxPlayMusic: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxPlayMusic.h"

#include "script/qxDumpFields.h"

void qxPlayMusic::Transfer(qxDumpFields& fields)
{
    fields.String(musicName);
    fields.Float(volume);
    qxTrigger::Transfer(fields);
}
