// qxShaderCompiler: the directive is read only when it is followed by a whole, well-formed target, so
// that reading it can never run off the end of the source.
#include "render/qxShaderCompiler.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxStream.h"
#include "core/ResourceFactory.h"

#include <algorithm>
#include <cctype>

namespace
{

// Turns one HLSL file into a translated program. The constructor reads the bytes and settles the
// target once; Compile can then run over the stored source with different macros. During a compile
// the translator calls back into ReadInclude, which shares ReadWhole with the constructor. The
// translator is not given the target: within this code it only labels the failure line.
bool IsTargetShape(const std::string& text)
{
    return text.size() == 6 && text[1] == 's' && text[2] == '_' && std::isdigit(static_cast<unsigned char>(text[3])) &&
           text[4] == '_' && std::isdigit(static_cast<unsigned char>(text[5]));
}

bool ReadWhole(const qxString& path, std::string& content)
{
    const std::unique_ptr<qxStream> stream = OpenFile(path);
    const int32_t size = stream->GetSize();
    if (size < 0)
        return false;
    // The buffer takes the reported size, then shrinks to what Read delivered, so a short read of
    // 60 from 100 bytes leaves 60. An empty file skips Read and still counts as loaded.
    content.resize(static_cast<size_t>(size));
    content.resize(static_cast<size_t>(size > 0 ? std::max(stream->Read(content.data(), size), 0) : 0));
    return true;
}

} // namespace

qxShaderCompiler::qxShaderCompiler(const ResourceFactory& shaders, const qxString& path,
                                   const qxString& requestedTarget)
    : m_shaders(shaders), m_path(path)
{
    m_loaded = ReadWhole(path, m_source);
    m_target = SettleTarget(m_source, requestedTarget);
}

qxString qxShaderCompiler::SettleTarget(const std::string& source, const qxString& requested)
{
    const std::string wanted = NarrowString(requested);
    const std::string directive = "#define COMPILE_TARGET";
    const size_t at = source.find(directive);
    if (at == std::string::npos || !IsTargetShape(wanted))
        return requested;
    // The extra 1 steps over a single separator character. With two spaces the six characters
    // start with a blank, fail the shape test and leave the requested target.
    const size_t start = at + directive.size() + 1;
    if (start + 6 > source.size())
        return requested;
    std::string target = source.substr(start, 6);
    if (!IsTargetShape(target))
        return requested;
    // Both versions become two-digit numbers so that one comparison orders them: a file's ps_3_0
    // (30) against a requested ps_2_0 (20) settles on 20. Only the digits are rewritten below, so
    // the leading letter stays the file's.
    const int32_t file = (target[3] - '0') * 10 + (target[5] - '0');
    const int32_t card = (wanted[3] - '0') * 10 + (wanted[5] - '0');
    const int32_t version = std::min(file, card);
    target[3] = static_cast<char>('0' + version / 10);
    target[5] = static_cast<char>('0' + version % 10);
    return qxString(target.c_str());
}

qxString qxShaderCompiler::PixelTargetFor(int32_t version)
{
    // Version 14 gives ps_1_4 and 30 gives ps_2_0; the minor digit is not adjusted when the major
    // is capped, so 31 gives ps_2_1.
    return FormatString("ps_%d_%d", std::min(version / 10, 2), version % 10);
}

bool qxShaderCompiler::ReadInclude(const std::string& name, std::string& content) const
{
    const qxString wide(name.c_str());
    const qxString path = m_shaders.Resolve(wide, true);
    if (path.IsEmpty())
    {
        LogPrint("qxShaderCompiler: %s is not found while compiling %s", wide, m_path);
        return false;
    }
    return ReadWhole(path, content);
}

std::shared_ptr<const qxTranslatedShader> qxShaderCompiler::Compile(qxShaderTranslator& translator, qxShaderStage stage,
                                                                    const std::vector<qxShaderDefine>& defines)
{
    qxHLSLTranslator::Defines macros;
    for (const qxShaderDefine& define : defines)
        macros.emplace_back(NarrowString(define.name), NarrowString(define.value));
    std::string error;
    auto shader = translator.Translate(
        stage, m_source, macros,
        [this](const std::string& name, std::string& content) { return ReadInclude(name, content); }, error);
    // A log line longer than the formatting buffer would print nothing at all.
    if (error.size() > 800)
        error = error.substr(0, 800) + "...";
    // A null shader is the failure signal. A shader with warnings is logged but still returned.
    if (shader == nullptr)
        LogWarning("qxShaderCompiler: %s (%s) does not compile: %s", m_path, m_target, qxString(error.c_str()));
    else if (!shader->warnings.empty())
        LogWarning("qxShaderCompiler: %s: %s", m_path, qxString(shader->warnings.c_str()));
    return shader;
}
