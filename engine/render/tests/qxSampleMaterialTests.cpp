// The sample folder's materials: every fragment of every material the engine loads by name gets both of its
// programs, so the HLSL the builder writes translates and its descriptions are valid.
#include "render/qxHLSLPixelProgram.h"
#include "render/qxLightingProgram.h"
#include "render/qxShaderInstance.h"
#include "render/qxShaderLibrary.h"
#include "render/qxTextureStageProgram.h"

#include "base/qxFileSystem.h"
#include "base/tests/qxLogCapture.h"
#include "core/ResourceFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{

// Changes two things the whole process shares, the current directory and the list of file sources,
// for as long as the object lives. Because the destructor undoes both, an assertion that leaves
// the test early does not pass them on to the next test.
class SampleFolder
{
  public:
    SampleFolder() : m_previous(std::filesystem::current_path())
    {
        const char* const folder = std::getenv("MORVANE_SAMPLE_DIR");
        if (folder != nullptr)
            std::filesystem::current_path(folder);
        // Sources mounted by earlier tests are dropped first, otherwise one of them could answer
        // for a file that the sample folder lacks.
        RemoveAllFileSources();
        MountGameFolder();
    }
    ~SampleFolder()
    {
        RemoveAllFileSources();
        std::filesystem::current_path(m_previous);
    }

  private:
    std::filesystem::path m_previous;
};

} // namespace

TEST(qxSampleMaterials, EveryFragmentHasBothPrograms)
{
    // Has to come before the folder object, which stays in the current directory when the variable
    // is not set and would then mount the wrong files.
    ASSERT_NE(std::getenv("MORVANE_SAMPLE_DIR"), nullptr);
    SampleFolder folder;
    qxShaderLibrary materials;
    materials.GetPrograms().GetShaderFolders().AddSearchFolder(u"Shaders");
    // Starts after the folder is mounted, so it collects what loading the materials logs. Each
    // line collected by the end of the loop counts as a failure.
    qxLogCapture log(1);
    for (const char16_t* name :
         {u"qxSprite_Solid.QXS", u"qxSprite_Alpha.QXS", u"qxSprite_Add.QXS", u"qxLine.QXS", u"qxMesh.QXS",
          u"qxMeshFixed.QXS", u"QXSKIN.QXS", u"QXSKIN_ALPHA.QXS", u"qxSoftSkin.QXS", u"qxSoftSkin_Alpha.QXS"})
    {
        qxShaderInstance shader(&materials, nullptr, name);
        ASSERT_NE(shader.GetDefinition(), nullptr) << ToUtf8(name);
        // Guards against an empty pass: a material with no styles or passes would skip the checks
        // in the loops below and look correct.
        int32_t fragments = 0;
        for (const qxShaderStyle& style : shader.GetDefinition()->styles)
        {
            for (const qxShaderTechnique& technique : style.techniques)
            {
                for (const qxShaderPass& pass : technique.passes)
                {
                    for (const qxShaderFragment& fragment : pass.fragments)
                    {
                        EXPECT_NE(fragment.vertexProgram, nullptr) << ToUtf8(name);
                        EXPECT_NE(fragment.pixelProgram, nullptr) << ToUtf8(name);
                        ++fragments;
                    }
                }
            }
        }
        EXPECT_GT(fragments, 0) << ToUtf8(name);
        EXPECT_TRUE(shader.BeginPass(0, -2)) << ToUtf8(name);
    }
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.text;

    qxShaderInstance sprite(&materials, nullptr, u"qxSprite_Alpha.QXS");
    const qxShaderFragment& fragment = sprite.GetDefinition()->styles[0].techniques[0].passes[0].fragments[0];
    EXPECT_EQ(fragment.srcBlend, 5);
    // The cast gives null both for a missing program and for one of another kind, so the assertion
    // after it covers the two at once.
    const auto* const pixel = dynamic_cast<const qxHLSLPixelProgram*>(fragment.pixelProgram);
    ASSERT_NE(pixel, nullptr);
    // Asserted and not just expected, because the lines below read the first constant.
    ASSERT_EQ(pixel->GetShader().constants.size(), 1u);
    EXPECT_EQ(pixel->GetShader().constants[0].name, "Tex0");
    EXPECT_EQ(pixel->GetShader().constants[0].type, 12);
}
