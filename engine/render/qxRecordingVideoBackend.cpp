// qxRecordingVideoBackend: calls recorded in order; constants and stages kept for inspection.
#include "render/qxRecordingVideoBackend.h"

#include "render/qxTextureFormats.h"

#include <algorithm>
#include <cstring>

// Stands in for a graphics backend by writing each call as a line of text instead of drawing.
// Beside that log it keeps the latest stage textures, register banks, integer uniforms, program
// sources and current program, so that results can be checked as well as call order. The setters
// update that state and then pass their line to Record. Format choices run through CheckFormat,
// which answers from the set of unsupported formats.
void qxRecordingVideoBackend::Record(std::string call)
{
    m_calls.push_back(std::move(call));
}

void qxRecordingVideoBackend::SetRenderState(int32_t state, uint32_t value)
{
    Record("SetRenderState " + std::to_string(state) + " " + std::to_string(value));
}

void qxRecordingVideoBackend::SetSamplerState(int32_t stage, int32_t type, uint32_t value)
{
    Record("SetSamplerState " + std::to_string(stage) + " " + std::to_string(type) + " " + std::to_string(value));
}

void qxRecordingVideoBackend::SetTextureStageState(int32_t stage, int32_t type, uint32_t value)
{
    Record("SetTextureStageState " + std::to_string(stage) + " " + std::to_string(type) + " " + std::to_string(value));
}

void qxRecordingVideoBackend::SetTextureStage(int32_t stage, qxTexture* texture)
{
    // A stage out of range is still recorded below, but no texture is kept for it.
    if (stage >= 0 && stage < static_cast<int32_t>(m_stages.size()))
        m_stages[static_cast<size_t>(stage)] = texture;
    Record("SetTextureStage " + std::to_string(stage) + (texture != nullptr ? " texture" : " null"));
}

qxTexture* qxRecordingVideoBackend::GetStageTexture(int32_t stage) const
{
    // Null means either an empty stage or one out of range.
    return stage >= 0 && stage < static_cast<int32_t>(m_stages.size()) ? m_stages[static_cast<size_t>(stage)] : nullptr;
}

void qxRecordingVideoBackend::SetSoftwareVertexProcessing(bool on)
{
    Record(on ? "SetSoftwareVertexProcessing 1" : "SetSoftwareVertexProcessing 0");
}

void qxRecordingVideoBackend::MoveBoundBuffersToSystemMemory()
{
    Record("MoveBoundBuffersToSystemMemory");
}

void qxRecordingVideoBackend::StoreConstants(std::vector<float>& bank, int32_t first, int32_t count, const void* data,
                                             int32_t bytes)
{
    const int32_t registers = static_cast<int32_t>(bank.size() / 4);
    // Comparing with registers - first avoids the overflow that first + count could cause. In a
    // bank of 256 registers, first 254 with count 4 fails because 4 > 2, and the whole write is
    // dropped, not cut short.
    if (data == nullptr || first < 0 || count <= 0 || count > registers - first)
        return;
    // Never more than the named registers are written: 20 bytes for one register copy as 16. With
    // fewer bytes, the rest of the registers keep their earlier values.
    std::memcpy(bank.data() + static_cast<size_t>(first) * 4, data,
                static_cast<size_t>(std::clamp(bytes, 0, count * 16)));
}

void qxRecordingVideoBackend::SetVertexConstants(int32_t first, int32_t count, const qxShaderParam*, const void* data,
                                                 int32_t bytes)
{
    // StoreConstants may reject the range, yet the call is recorded all the same, so the log shows
    // what was asked for and the bank what was accepted.
    StoreConstants(m_vertexConstants, first, count, data, bytes);
    Record("SetVertexConstants " + std::to_string(first) + " " + std::to_string(count));
}

void qxRecordingVideoBackend::SetPixelConstants(int32_t first, int32_t count, const qxShaderParam*, const void* data,
                                                int32_t bytes)
{
    StoreConstants(m_pixelConstants, first, count, data, bytes);
    Record("SetPixelConstants " + std::to_string(first) + " " + std::to_string(count));
}

void qxRecordingVideoBackend::SetIntegerConstants(const char* uniform, int32_t first, int32_t count,
                                                  const int32_t* words)
{
    // The first use of a name creates its entry, so the uniform must not be null.
    std::vector<int32_t>& values = m_integers[uniform];
    // The array grows to reach the last register and never shrinks. First 2 with count 1 needs 12
    // words: 8 to 11 are written, and any new ones before them are 0.
    const size_t end = static_cast<size_t>(first + count) * 4;
    if (values.size() < end)
        values.resize(end, 0);
    // Unlike the float banks there is no range check: first and count must not be negative, and
    // words must hold four integers for each register.
    std::copy(words, words + static_cast<size_t>(count) * 4, values.begin() + first * 4);
    Record(std::string("SetIntegerConstants ") + uniform + " " + std::to_string(first) + " " + std::to_string(count));
}

std::vector<int32_t> qxRecordingVideoBackend::IntegerConstants(const std::string& uniform) const
{
    // Looking up with find keeps a query for an unknown name from adding an empty entry.
    const auto found = m_integers.find(uniform);
    return found != m_integers.end() ? found->second : std::vector<int32_t>();
}

bool qxRecordingVideoBackend::CheckFormat(int32_t usage, int32_t resourceType, int32_t d3dFormat)
{
    Record("CheckFormat " + std::to_string(usage) + " " + std::to_string(resourceType) + " " +
           std::to_string(d3dFormat));
    // The query is recorded before the answer, so refused formats show up in the log too.
    return m_unsupported.count(d3dFormat) == 0;
}

int32_t qxRecordingVideoBackend::ChooseTextureFormat(int32_t d3dFormat, int32_t usage, int32_t resourceType)
{
    // Testing candidates through CheckFormat puts each one tried into the log, in the order it was
    // tried.
    return ChooseFromChain(GetFormatChain(d3dFormat),
                           [&](int32_t format) { return CheckFormat(usage, resourceType, format); });
}

int32_t qxRecordingVideoBackend::ChooseDepthFormat(int32_t d3dFormat, int32_t)
{
    // Depth candidates are checked as depth-stencil surfaces whatever the caller passes as the
    // second argument, which is ignored.
    return ChooseFromChain(GetDepthChain(d3dFormat),
                           [&](int32_t format) { return CheckFormat(qxUsageDepthStencil, qxResourceSurface, format); });
}

uint32_t qxRecordingVideoBackend::CreateProgram(const char* vertexSource, const char* fragmentSource)
{
    // A missing source returns before anything is recorded, so a failed creation leaves no line in
    // the log.
    if (vertexSource == nullptr || fragmentSource == nullptr)
        return 0;
    m_programs.emplace_back(vertexSource, fragmentSource);
    Record("CreateProgram " + std::to_string(m_programs.size()));
    // The handle is the position in the list counted from 1, which keeps 0 free to mean failure:
    // the first program gets 1.
    return static_cast<uint32_t>(m_programs.size());
}

void qxRecordingVideoBackend::DeleteProgram(uint32_t program)
{
    // The sources stay in the list, so other handles keep their meaning and the deleted number is
    // not handed out again. The current program is left as it was.
    Record("DeleteProgram " + std::to_string(program));
}

void qxRecordingVideoBackend::SetProgram(uint32_t program)
{
    // The handle is not checked against the list, so 0 or a deleted program is stored as given.
    m_program = program;
    Record("SetProgram " + std::to_string(program));
}
