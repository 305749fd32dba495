// qxTextureStageProgram: reading and the validity check against the emulated card's limits.
#include "qxTextureStageProgram.h"

#include "qxFixedFunctionFile.h"
#include "qxLog.h"
#include "qxShaderKeywords.h"
#include "qxXmlReader.h"

qxTextureStageProgram* qxTextureStageProgram::Load(qxVideoDevice* device, const qxString& path)
{
    auto* const program = new qxTextureStageProgram();
    program->device = device;
    const std::vector<uint8_t> bytes = ReadFixedFunctionFile(path);
    program->Parse(bytes.data(), static_cast<int32_t>(bytes.size()), path);
    return program;
}

void qxTextureStageProgram::Parse(const uint8_t* bytes, int32_t length, const qxString& path)
{
    const bool ok = qxXmlReader::Parse(bytes, length, [this](const qxString& element, const qxXmlAttributes& list) {
        if (!ElementIs(element, "Stage"))
            return;
        qxTextureStage& stage = stages.emplace_back();
        for (const auto& [name, value] : list)
        {
            if (AttributeIs(name, "Texture"))
                stage.texture = value;
            else if (AttributeIs(name, "ColorOp"))
                stage.colorOp = ParseTextureOpKeyword(value);
            else if (AttributeIs(name, "AlphaOp"))
                stage.alphaOp = ParseTextureOpKeyword(value);
            else if (AttributeIs(name, "ResultArg"))
                stage.resultArg = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "AlphaArg0"))
                stage.alphaArg0 = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "AlphaArg1"))
                stage.alphaArg1 = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "AlphaArg2"))
                stage.alphaArg2 = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "ColorArg0"))
                stage.colorArg0 = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "ColorArg1"))
                stage.colorArg1 = ParseTextureArgKeyword(value);
            else if (AttributeIs(name, "ColorArg2"))
                stage.colorArg2 = ParseTextureArgKeyword(value);
        }
    });
    if (!ok)
        LogWarning("%s contains errors", path);
}

bool qxTextureStageProgram::IsValid(int32_t maxBlendStages, int32_t maxTextures) const
{
    if (static_cast<int32_t>(stages.size()) >= maxBlendStages)
        return false;
    for (int32_t i = static_cast<int32_t>(stages.size()) - 1; i >= 0; --i)
    {
        if (!stages[static_cast<size_t>(i)].texture.IsEmpty())
            return i < maxTextures;
    }
    return true;
}
