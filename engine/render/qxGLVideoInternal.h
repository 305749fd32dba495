// What the GL device's implementation files share: the cache's marker for a state never set, the register
// banks' sizes, and the program linker the device's own present program uses too.
#pragma once

#include "render/qxGLVideo.h"

#include <array>
#include <cstdint>

inline constexpr uint32_t kUnknownState = 0xFDFDFDFDu;
inline constexpr int32_t kVertexRegisters = 256;
inline constexpr int32_t kPixelRegisters = 128;

// The render state's value, or Direct3D's default for one the engine never set.
inline uint32_t StateOr(const std::array<uint32_t, qxRenderStateCount>& states, int32_t state, uint32_t fallback)
{
    const uint32_t value = states[static_cast<size_t>(state)];
    return value == kUnknownState ? fallback : value;
}

// A program from a vertex and a fragment source, each after the device's prelude; 0 (with a log line) when
// either does not compile or they do not link.
uint32_t LinkProgram(const char* vertexSource, const char* fragmentSource);
