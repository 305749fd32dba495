// qxSoundHandle: how the caller of a fire-and-forget sound follows it. The device points it at the playing
// instance, calls OnFinished when it deletes the finished instance and then clears the pointer.
#pragma once

class qxSoundInstance;

class qxSoundHandle
{
  public:
    virtual ~qxSoundHandle() = default;
    virtual void OnFinished() {}

    // Null while no instance plays for this handle.
    qxSoundInstance* instance = nullptr;
};
