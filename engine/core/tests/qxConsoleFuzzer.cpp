// Typed console lines of any bytes through the whole path: Enter, the echo, the queue, the dispatch to the
// engine's commands and their number parsing, and the console's drawing of what was written.
#include "core/qxEngine.h"
#include "core/qxFixedFont.h"
#include "core/qxGUIConsole.h"
#include "core/qxInputDevice.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxScriptedInputDevice.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qxScriptedInputDevice input;
    static qxEngine& engine = []() -> qxEngine& {
        static qxEngine instance;
        instance.SetSleeper([](float) {});
        instance.SetConsoleFileName(u"");
        instance.Startup(0);
        instance.Init(std::make_unique<qxNullVideoDevice>(320, 240), nullptr, &input, u"English");
        instance.SetHUDFont(std::make_unique<qxFixedFont>(7.0f, 10));
        instance.Start();
        instance.GetConsole()->Activate();
        return instance;
    }();
    if (size > 4096)
        return 0;
    engine.GetConsole()->GetEditLine().text =
        WidenString(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    input.QueueTap(qxKeyEnter);
    engine.RunFrame();
    engine.GetConsole()->Update(1.0f);
    engine.GetConsole()->Render();
    return 0;
}
