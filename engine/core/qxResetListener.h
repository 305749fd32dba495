// qxResetListener: owners of video-memory resources hear about a device reset through this, and refill
// render targets and dynamic buffers once the device is back.
#pragma once

class qxVideoDevice;

class qxResetListener
{
  public:
    virtual ~qxResetListener() = default;
    virtual void OnDeviceLost(qxVideoDevice* device) = 0;
    virtual void OnDeviceReset(qxVideoDevice* device) = 0;
};
