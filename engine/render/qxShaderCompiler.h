// qxShaderCompiler: the source side of an HLSL program: the file's bytes, the compile target the file may
// lower with "#define COMPILE_TARGET ps_x_y", and the include handler that reads through the shader
// factory. Translation and its log lines are here too, so every program kind reports failures the same way.
#pragma once

#include "base/qxString.h"
#include "render/qxHLSLTranslator.h"
#include "render/qxShaderProgram.h"
#include "render/qxShaderTranslator.h"

#include <memory>
#include <string>
#include <vector>

class ResourceFactory;

class qxShaderCompiler
{
  public:
    // Loads the source (empty when the file cannot be read) and settles the target against the requested one.
    // Includes are looked for in the shader folders given, which must outlive the compiler.
    qxShaderCompiler(const ResourceFactory& shaders, const qxString& path, const qxString& requestedTarget);

    const qxString& GetTarget() const { return m_target; }
    const std::string& GetSource() const { return m_source; }
    bool HasSource() const { return m_loaded; }

    // Translates with the macros in order; null when the source does not compile, with the compiler's text
    // logged at warning level under "qxShaderCompiler:".
    std::shared_ptr<const qxTranslatedShader> Compile(qxShaderTranslator& translator, qxShaderStage stage,
                                                      const std::vector<qxShaderDefine>& defines);

    // The include handler: the named file through the shader factory; a missing one logs a line and reads as
    // empty.
    bool ReadInclude(const std::string& name, std::string& content) const;

    // The target a file's directive settles on: the file's version, capped at the requested one. Targets that
    // are not of the shape "?s_D_D" leave the requested target.
    static qxString SettleTarget(const std::string& source, const qxString& requested);
    // "ps_%d_%d" from a device version (major x 10 + minor), the major capped at 2.
    static qxString PixelTargetFor(int32_t version);

  private:
    const ResourceFactory& m_shaders;
    qxString m_path;
    qxString m_target;
    std::string m_source;
    bool m_loaded = false;
};
