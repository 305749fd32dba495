// The saved part of the player's profile as plain records: progress, controller bindings, multiplayer choices,
// and the video and audio settings as the file holds them. The file reader fills fresh records and the profile
// takes them whole, so a damaged file never leaves a half-loaded profile.
#pragma once

#include "base/qxString.h"
#include "core/qxInputDevice.h"

#include <cstdint>
#include <vector>

// One control action's two input codes; -1 is unbound.
struct qxBindingPair
{
    int32_t primary = -1;
    int32_t secondary = -1;

    bool operator==(const qxBindingPair&) const = default;
};

// One binding set per input device ever seen; the first is the keyboard-and-mouse set.
struct qxControllerBindings
{
    // -1 for the keyboard and mouse; a joystick's product hash as the input device reports it.
    int32_t deviceId = -1;
    // One pair per control action, in action order.
    std::vector<qxBindingPair> pairs;
    uint8_t directSteering = 0;
    float forceFeedbackStrength = 0.0f;
    // Not saved: 1 enables the joystick-only options; the slot is 0 for the keyboard, joystick index + 1 for a
    // joystick present in this run, -1 for a stored set whose device is absent.
    uint8_t isJoystick = 1;
    int32_t deviceSlot = -1;

    bool operator==(const qxControllerBindings&) const = default;
};

struct qxRaceResult
{
    qxString name;
    // 1 won; anything else lost.
    int32_t result = 0;

    bool operator==(const qxRaceResult&) const = default;
};

struct qxHighScoreEntry
{
    qxString playerName;
    qxString carName;
    float time = 0.0f; // seconds

    bool operator==(const qxHighScoreEntry&) const = default;
};

// Per race, two ranked lists.
struct qxHighScoreTable
{
    qxString raceName;
    std::vector<qxHighScoreEntry> listA;
    std::vector<qxHighScoreEntry> listB;

    bool operator==(const qxHighScoreTable&) const = default;
};

// The profile's saved fields, in the profile's order; a new record has empty texts and lists and zero numbers.
struct qxProfileRecord
{
    qxString playerName;
    int32_t respect = 0;
    int32_t money = 0;
    // Highest contact reached, 0..4.
    int32_t contactLevel = 0;
    int32_t missionCounter = 0;
    std::vector<qxString> unlockedCars;
    qxString lastCar;
    int32_t lastColour = 0;
    uint8_t lastCarFlag = 0;
    uint8_t prologueDone = 0;
    int32_t selectedContact = 0;
    int32_t selectedMission = 0;
    std::vector<qxRaceResult> raceResults;
    std::vector<qxHighScoreTable> highScores;
    std::vector<qxControllerBindings> controllerSets;
    // Index into controllerSets of the set in use; -1 while none is chosen.
    int32_t currentController = 0;
    qxString serverName;
    // Kept and written back only.
    int32_t reservedSetting = 0;
    // The multiplayer browser's mode: 1 local network, 0 Internet.
    int32_t connectionChoice = 0;

    bool operator==(const qxProfileRecord&) const = default;
};

// The video and audio settings as the file holds them; the running program keeps them in the option holders.
struct qxSettingValues
{
    // The chosen mode's text, "width*height@depth".
    qxString videoMode;
    int32_t textureDetail = 0;
    int32_t shaderDetail = 0;
    int32_t motionBlur = 0;
    int32_t dynamicReflections = 0;
    int32_t carLightShadows = 0;
    int32_t brightness = 0;
    int32_t contrast = 0;
    float effectsVolume = 0.0f;
    float musicVolume = 0.0f;

    bool operator==(const qxSettingValues&) const = default;
};

// The number of control actions, and so of pairs in a complete binding set.
constexpr int32_t qxControlActionCount = 12;

// Files keep every joystick set's codes in the form of joystick 0, whatever joystick they were made on.
inline int32_t JoystickZeroCode(int32_t code)
{
    return code >= qxControllerFirst ? qxControllerFirst + (code - qxControllerFirst) % qxControllerCodes : code;
}

// A joystick-0 code moved to joystick index `joystick`; keyboard and mouse codes stay.
inline int32_t JoystickCode(int32_t code, int32_t joystick)
{
    return code >= qxControllerFirst ? JoystickZeroCode(code) + qxControllerCodes * joystick : code;
}

// The one rule for a won race: the race finish records 1 for a win.
inline bool IsWonResult(int32_t result)
{
    return result == 1;
}
