// The process's choice of socket system and small helpers shared by both implementations.
#include "platform/qxSocketLookup.h"
#include "platform/qxSockets.h"

#include <cstdlib>
#include <cstring>

qxNameLookup::State qxFinishedLookup::Poll(uint32_t* ip)
{
    if (m_found)
        *ip = m_ip;
    return m_found ? State::Found : State::Failed;
}

qxSocketSystem& GetSocketSystem()
{
    // Created on first use and kept for the life of the process: sockets may be closed by static
    // destructors of owners elsewhere, so the system itself is never destroyed.
    static qxSocketSystem* const system = [] {
        const char* const choice = std::getenv("MORVANE_NETWORK");
        const bool memory = choice != nullptr && std::strcmp(choice, "memory") == 0;
        return (memory ? CreateMemorySocketSystem() : CreatePosixSocketSystem()).release();
    }();
    return *system;
}

std::string FormatIpv4(uint32_t ip)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        text += std::to_string((ip >> shift) & 0xFFu);
        if (shift > 0)
            text += '.';
    }
    return text;
}

bool ParseIpv4(const std::string& text, uint32_t* ip)
{
    uint32_t value = 0;
    size_t position = 0;
    for (int part = 0; part < 4; ++part)
    {
        if (part > 0)
        {
            if (position >= text.size() || text[position] != '.')
                return false;
            ++position;
        }
        uint32_t number = 0;
        size_t digits = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9' && digits < 4)
        {
            number = number * 10 + static_cast<uint32_t>(text[position] - '0');
            ++position;
            ++digits;
        }
        if (digits == 0 || digits > 3 || number > 255)
            return false;
        value = (value << 8) | number;
    }
    if (position != text.size())
        return false;
    *ip = value;
    return true;
}
