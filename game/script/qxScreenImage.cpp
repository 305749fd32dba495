// qxScreenImage: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxScreenImage.h"

#include "script/qxDumpFields.h"

void qxScreenImage::Transfer(qxDumpFields& fields)
{
    fields.Float(fadeIn);
    fields.Float(wait);
    fields.Float(fadeOut);
    fields.Color(colour);
    fields.String(imageName);
    fields.String(shaderName);
    // Files of version 1 alone lack these; every later version has them.
    if (fields.GetVersion() != 1 || !fields.IsReading())
    {
        fields.Bytes(reservedBytes);
        fields.Int(reservedA);
        fields.Int(reservedB);
    }
    if (fields.Has(14))
        fields.Byte(linkFxVolume);
    if (fields.IsReading())
        elapsed = GetTotal();
    qxTrigger::Transfer(fields);
}
