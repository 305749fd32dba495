// The process's choice of socket system and small helpers shared by both implementations.
#include "qxSockets.h"

#include <cstdlib>
#include <cstring>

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
