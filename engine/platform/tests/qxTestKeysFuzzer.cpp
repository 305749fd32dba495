// Fuzz target for the test keys' text (MORVANE_TEST_KEYS, or a keys file a script writes): whatever the bytes,
// every step is read without reading out of bounds, each step consumes text so the reading ends, and the events
// a step makes are keys, characters, pointer moves and left clicks only.
#include "platform/qxTestKeys.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qxTestKeys keys(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<qxPlatformEvent> events;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    // Every step takes at least one byte of the text, so there are no more steps than bytes.
    for (size_t i = 0; i <= size; ++i)
    {
        const qxTestKeyStep step = keys.Next();
        events.clear();
        AppendTestKeyEvents(step, cursorX, cursorY, events);
        for (const qxPlatformEvent& event : events)
        {
            switch (event.type)
            {
            case qxPlatformEventType::KeyDown:
            case qxPlatformEventType::KeyUp:
            case qxPlatformEventType::Character:
            case qxPlatformEventType::MouseMotion:
                break;
            case qxPlatformEventType::MouseButton:
                if (event.code != 0)
                    std::abort();
                break;
            default:
                std::abort();
            }
        }
        if (step.kind == qxTestKeyStep::Kind::Click)
        {
            if (step.x < 0 || step.y < 0)
                std::abort();
            cursorX = step.x;
            cursorY = step.y;
        }
    }
    if (keys.Next().kind != qxTestKeyStep::Kind::None)
        std::abort();
    return 0;
}
