// The settings-and-profile file "Misc\Config.ZKS": the bytes "QX2", an int32 version (no kind field, unlike
// the other "QX2" files), then the settings and the profile record field by field, little-endian. Version
// 0x10000002 is written; 0x10000001, whose player, server and high-score names are 8-bit, is read too.
//
// The reader takes the bytes of the whole file and checks every count against a cap and against the bytes
// left, every float for being finite, and the exact end of the file; a file that fails any check is refused
// whole with its reason, so nothing of it is applied.
#pragma once

#include "frontend/profile/qxProfileRecord.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t qxProfileVersion1 = 0x10000001;
constexpr int32_t qxProfileVersion2 = 0x10000002;

// Limits on what a file may hold. Names the game makes stay far below them (the lobby cuts names to 63).
struct qxProfileLimits
{
    static constexpr int32_t videoModeText = 32;
    static constexpr int32_t controllerSets = 64;
    static constexpr int32_t pairsPerSet = 64;
    // Codes of up to 64 joysticks.
    static constexpr int32_t highestCode = qxControllerFirst + 64 * qxControllerCodes - 1;
    static constexpr int32_t name = 64;
    static constexpr int32_t unlockedCars = 4096;
    static constexpr int32_t raceName = 260;
    static constexpr int32_t raceResults = 1000000;
    static constexpr int32_t highScoreTables = 100000;
    static constexpr int32_t highScoreEntries = 1000;
};

// The newest version's bytes. Joystick codes of every set after the first are written in the form of
// joystick 0; the first set's codes are written as they are.
std::vector<uint8_t> WriteProfileFile(const qxSettingValues& settings, const qxProfileRecord& record);

// True when the bytes are a whole, sound file; the outputs then hold what it says, with the controller sets
// put right: a keyboard set (deviceId -1) first, `currentController` naming a set (else 0), flags 0 or 1,
// `contactLevel` 0..4, colour and selections not negative. Otherwise false with the reason, outputs untouched.
bool ReadProfileFile(const std::vector<uint8_t>& bytes, qxSettingValues& settings, qxProfileRecord& record,
                     std::string& reason);
