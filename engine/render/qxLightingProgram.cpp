// qxLightingProgram: reading. Elements apply to the most recent record, nesting is not tracked.
#include "qxLightingProgram.h"

#include "qxFixedFunctionFile.h"
#include "qxLog.h"
#include "qxShaderKeywords.h"
#include "qxXmlReader.h"

qxLightingProgram* qxLightingProgram::Load(qxVideoDevice* device, const qxString& path)
{
    auto* const program = new qxLightingProgram();
    program->device = device;
    const std::vector<uint8_t> bytes = ReadFixedFunctionFile(path);
    program->Parse(bytes.data(), static_cast<int32_t>(bytes.size()), path);
    return program;
}

void qxLightingProgram::Parse(const uint8_t* bytes, int32_t length, const qxString& path)
{
    const bool ok = qxXmlReader::Parse(bytes, length, [this](const qxString& element, const qxXmlAttributes& list) {
        if (ElementIs(element, "Root"))
        {
            for (const auto& [name, value] : list)
            {
                if (AttributeIs(name, "Lighting"))
                    lighting = value.ToInt() != 0;
            }
        }
        else if (ElementIs(element, "Stage"))
        {
            qxFixedCoordStage& stage = stages.emplace_back();
            stage.texCoordSource = static_cast<int32_t>(stages.size()) - 1;
            for (const auto& [name, value] : list)
            {
                if (AttributeIs(name, "TexCoordSource"))
                    stage.texCoordSource = ParseTexCoordSource(value);
                if (AttributeIs(name, "TexTransform"))
                    stage.transform = value;
            }
        }
        else if (ElementIs(element, "Fogging"))
        {
            fog = true;
        }
        else if (ElementIs(element, "Specular"))
        {
            specular = true;
        }
        else if (ElementIs(element, "Light"))
        {
            qxFixedLight& light = lights.emplace_back();
            for (const auto& [name, value] : list)
            {
                if (AttributeIs(name, "Type"))
                    light.type = ParseLightTypeKeyword(value);
                else if (AttributeIs(name, "Ambient"))
                    light.ambient = value;
                else if (AttributeIs(name, "Diffuse"))
                    light.diffuse = value;
                else if (AttributeIs(name, "Specular"))
                    light.specular = value;
                else if (AttributeIs(name, "Direction"))
                    light.direction = value;
            }
        }
    });
    if (!ok)
        LogWarning("%s contains errors", path);
}
