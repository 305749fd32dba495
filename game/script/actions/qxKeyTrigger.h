// qxKeyTrigger: waits, once armed, for one of its keys to go down, come up or be held, then fires, so that a
// mission can wait for the player before it goes on. Keys are the engine's input codes (keyboard, mouse and
// controllers in one numbering); the input device is the game world's.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxInputDevice;

class qxKeyTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxKeyTrigger)
    QX_DECLARE_MESSAGE_MAP(qxKeyTrigger, qxTrigger)

  public:
    explicit qxKeyTrigger(qxScriptServices* services = nullptr);

    // While enabled: armed. Nothing fires yet, and nothing is mirrored: each machine reads its own keys.
    virtual void Trigger();
    // One input step: when armed and the first of the keys that matches the mode does, the targets fire with
    // this trigger as sender and it disarms. The enabled flag was tested when arming.
    virtual void Input(qxInputDevice& input);
    virtual void Reset() { armed = 0; }

    // Not saved
    uint8_t armed = 0;
    // 0 pressed, 1 released, 2 held
    int32_t keyMode = 0;
    // Input codes (Space, numeric-pad Enter, Enter for a new object)
    std::vector<int32_t> keyCodes{57, 156, 28};

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnUserInput();
    void OnReset();
    void OnTrigger();
};
