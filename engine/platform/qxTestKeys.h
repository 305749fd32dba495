// qxTestKeys: the keys an end-to-end run types into the game without a keyboard, one step per poll of the
// window, whichever window it is.
//
// MORVANE_TEST_KEYS holds the text: "\n" in it is the Enter key, "{Name}" the key of that SDL key name (e.g.
// "{Pause}", "{PrintScreen}") and "{}" a poll without a key; "{+Name}" only presses the key and "{-Name}" only
// releases it, so a key can be held over several polls. "{Click X,Y}" clicks the left mouse button at X, Y in
// window pixels; a click whose place is not two whole numbers is left out (with a line on standard error).
// MORVANE_TEST_KEYS_FILE names a file whose text is typed the same way after MORVANE_TEST_KEYS, as it grows:
// a script that runs several games appends each game's next keys once the others have reached a point.
#pragma once

#include "platform/qxPlatformWindow.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct qxTestKeyStep
{
    enum class Kind
    {
        None, // nothing to type at this poll
        Key,
        Click,
    };
    Kind kind = Kind::None;
    int32_t sdlScancode = 0; // SDL's numbering; 0 for a character no key types
    char character = 0;      // the text the key types, 0 for none
    bool press = true;
    bool release = true;
    int32_t x = 0;
    int32_t y = 0;
};

class qxTestKeys
{
  public:
    // Null when the environment asks for no keys.
    static std::unique_ptr<qxTestKeys> FromEnvironment();
    explicit qxTestKeys(std::string keys, std::FILE* file = nullptr);
    ~qxTestKeys();
    qxTestKeys(const qxTestKeys&) = delete;
    qxTestKeys& operator=(const qxTestKeys&) = delete;

    qxTestKeyStep Next();

  private:
    void ReadFile();

    std::string m_keys;
    size_t m_index = 0;
    std::FILE* m_file = nullptr;
};

// The platform events a step makes in a window that has no queue of its own to push them through: the key's
// press, its character and its release (a backspace press also edits text, as a real one does), or the pointer's
// move from (cursorX, cursorY) and the left button's press and release.
void AppendTestKeyEvents(const qxTestKeyStep& step, int32_t cursorX, int32_t cursorY,
                         std::vector<qxPlatformEvent>& events);
