// Fuzz target for the settings-and-profile file: any bytes are read without a fault; a file that is taken gives
// a keyboard set first and a current set that names a set, writes back into a file that reads again, and that
// second file writes back into itself byte for byte.
#include "frontend/profile/qxControllerSets.h"
#include "frontend/profile/qxProfileFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    qxSettingValues settings;
    qxProfileRecord record;
    std::string reason;
    if (!ReadProfileFile(bytes, settings, record, reason))
    {
        if (reason.empty())
            std::abort();
        return 0;
    }
    if (record.controllerSets.empty() || record.controllerSets.front().deviceId != -1 ||
        record.currentController < -1 || record.currentController >= static_cast<int32_t>(record.controllerSets.size()))
        std::abort();

    const std::vector<uint8_t> written = WriteProfileFile(settings, record);
    qxSettingValues settingsAgain;
    qxProfileRecord recordAgain;
    if (!ReadProfileFile(written, settingsAgain, recordAgain, reason))
        std::abort();
    if (WriteProfileFile(settingsAgain, recordAgain) != written)
        std::abort();

    // The start-up pass over the sets read, with no joystick present.
    std::vector<qxControllerEntry> list;
    if (AssignControllerSets(record, nullptr, u"Keyboard", list) != 0 || list.size() != 1)
        std::abort();
    return 0;
}
