// qxTestKeys: the test keys' text read step by step, and the events a step makes.
#include "platform/qxTestKeys.h"

#include "platform/qxSdlKeys.h"

#include <SDL.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace
{

// " X,Y" after a click's name: two whole numbers from 0 on (spaces allowed around them), nothing else.
bool ParseClickPlace(std::string_view text, int32_t& x, int32_t& y)
{
    const auto number = [&text](int32_t& out) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
        if (error != std::errc() || end == text.data() || out < 0)
            return false;
        text.remove_prefix(static_cast<size_t>(end - text.data()));
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        return true;
    };
    if (!number(x) || text.empty() || text.front() != ',')
        return false;
    text.remove_prefix(1);
    return number(y) && text.empty();
}

// The key a character is typed with. SDL's keymap knows the keyboard's layout once its video has started; a
// window without a window system starts none, so the key of the character's own name stands in (the US layout's
// keys are named after what they type unshifted).
SDL_Scancode ScancodeOfCharacter(char c)
{
    switch (c)
    {
    case '\n':
        return SDL_SCANCODE_RETURN;
    case '\t':
        return SDL_SCANCODE_TAB;
    case '\b':
        return SDL_SCANCODE_BACKSPACE;
    case ' ':
        return SDL_SCANCODE_SPACE;
    default:
        break;
    }
    const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const SDL_Scancode mapped = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(static_cast<unsigned char>(lower)));
    if (mapped != SDL_SCANCODE_UNKNOWN || std::iscntrl(static_cast<unsigned char>(c)) != 0)
        return mapped;
    const char name[2] = {lower, 0};
    return SDL_GetScancodeFromName(name);
}

} // namespace

std::unique_ptr<qxTestKeys> qxTestKeys::FromEnvironment()
{
    const char* const keys = std::getenv("MORVANE_TEST_KEYS");
    std::FILE* file = nullptr;
    if (const char* const path = std::getenv("MORVANE_TEST_KEYS_FILE"))
    {
        file = std::fopen(path, "rb");
        if (file == nullptr)
            std::fprintf(stderr, "MORVANE_TEST_KEYS_FILE: cannot open %s\n", path);
    }
    if (keys == nullptr && file == nullptr)
        return nullptr;
    return std::make_unique<qxTestKeys>(keys != nullptr ? keys : "", file);
}

qxTestKeys::qxTestKeys(std::string keys, std::FILE* file) : m_keys(std::move(keys)), m_file(file)
{
}

qxTestKeys::~qxTestKeys()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

// What was appended to the keys file since the last poll.
void qxTestKeys::ReadFile()
{
    if (m_file == nullptr)
        return;
    std::clearerr(m_file);
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
        m_keys.append(buffer, count);
}

qxTestKeyStep qxTestKeys::Next()
{
    ReadFile();
    qxTestKeyStep step;
    if (m_index >= m_keys.size())
        return step;
    // A key name the file has only begun: the rest comes with a later poll.
    if (m_file != nullptr && m_keys[m_index] == '{' && m_keys.find('}', m_index) == std::string::npos)
        return step;
    const char c = m_keys[m_index++];
    if (c != '{')
    {
        step.kind = qxTestKeyStep::Kind::Key;
        step.sdlScancode = ScancodeOfCharacter(c);
        step.character = c == '\n' ? 0 : c;
        return step;
    }
    // "{Name}" presses the key of SDL's name (keys without a character); "{}" lets one poll pass.
    const size_t end = m_keys.find('}', m_index);
    std::string name = m_keys.substr(m_index, end - m_index);
    m_index = end == std::string::npos ? m_keys.size() : end + 1;
    if (name.empty())
        return step;
    if (name.starts_with("Click"))
    {
        if (!ParseClickPlace(std::string_view(name).substr(5), step.x, step.y))
        {
            std::fprintf(stderr, "MORVANE_TEST_KEYS: no place to click in {%s}\n", name.c_str());
            return step;
        }
        step.kind = qxTestKeyStep::Kind::Click;
        return step;
    }
    if (name.size() > 1 && (name[0] == '+' || name[0] == '-'))
    {
        step.press = name[0] == '+';
        step.release = name[0] == '-';
        name.erase(0, 1);
    }
    step.sdlScancode = SDL_GetScancodeFromName(name.c_str());
    if (step.sdlScancode == SDL_SCANCODE_UNKNOWN)
    {
        std::fprintf(stderr, "MORVANE_TEST_KEYS: no key is named %s\n", name.c_str());
        return {};
    }
    step.kind = qxTestKeyStep::Kind::Key;
    return step;
}

void AppendTestKeyEvents(const qxTestKeyStep& step, int32_t cursorX, int32_t cursorY,
                         std::vector<qxPlatformEvent>& events)
{
    qxPlatformEvent event;
    if (step.kind == qxTestKeyStep::Kind::Click)
    {
        event.type = qxPlatformEventType::MouseMotion;
        event.x = step.x - cursorX;
        event.y = step.y - cursorY;
        if (event.x != 0 || event.y != 0)
            events.push_back(event);
        event = {};
        event.type = qxPlatformEventType::MouseButton;
        event.code = 0; // left
        event.pressed = true;
        events.push_back(event);
        event.pressed = false;
        events.push_back(event);
        return;
    }
    if (step.kind != qxTestKeyStep::Kind::Key)
        return;
    event.code = ScanCodeFromSdl(step.sdlScancode);
    event.virtualKey = VirtualKeyFromScanCode(event.code);
    if (step.press)
    {
        event.type = qxPlatformEventType::KeyDown;
        event.pressed = true;
        events.push_back(event);
        if (step.sdlScancode == SDL_SCANCODE_BACKSPACE)
        {
            qxPlatformEvent backspace;
            backspace.type = qxPlatformEventType::Character;
            backspace.code = 8;
            events.push_back(backspace);
        }
        if (!step.release)
            return;
    }
    if (step.character != 0)
    {
        qxPlatformEvent text;
        text.type = qxPlatformEventType::Character;
        // One byte of text: a byte outside ASCII is no character on its own, as SDL's UTF-8 reading finds too.
        const auto byte = static_cast<unsigned char>(step.character);
        text.code = byte < 0x80 ? byte : 0xFFFD;
        events.push_back(text);
    }
    if (step.release)
    {
        event.type = qxPlatformEventType::KeyUp;
        event.pressed = false;
        events.push_back(event);
    }
}
