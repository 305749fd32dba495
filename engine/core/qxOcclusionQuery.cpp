// qxOcclusionQuery: the forwarding half; the device keeps the hardware side.
#include "qxOcclusionQuery.h"

#include "qxVideoDevice.h"

void qxOcclusionQuery::Begin()
{
    if (device != nullptr && hardwareQuery != 0)
        device->BeginOcclusionQuery(this);
}

void qxOcclusionQuery::End()
{
    if (device != nullptr && hardwareQuery != 0)
        device->EndOcclusionQuery(this);
}
