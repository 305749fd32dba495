// Shader instances: technique choice by detail level, validation with forward fail-over, pass lookup and
// masks, shared definitions, and binding caches. Fragments carry a tag in RefAlpha that the scripted
// applier uses to refuse them.
#include "render/qxShaderInstance.h"

#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "render/tests/qxFakePrograms.h"

#include "core/ResourceFactory.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxVideoDevice.h"
#include "render/qxShaderLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace
{

class ScriptedApplier : public qxFragmentApplier
{
  public:
    bool BindFragment(const qxShaderFragment& fragment, qxFragmentBindings& bindings) override
    {
        ++applied;
        bindings.vertex.resize(2);
        if (bindings.vertex[0].state == 0)
            bindings.vertex[0].state = 1;
        lastTag = fragment.alphaRef;
        return true;
    }
    bool ValidateDevice(const qxShaderFragment& fragment) override { return refused.count(fragment.alphaRef) == 0; }

    std::set<int32_t> refused;
    int32_t applied = 0;
    int32_t lastTag = -1;
};

// Techniques with the given detail ids; technique i's one fragment is tagged i, in a pass of index 0.
std::string Material(const std::vector<int32_t>& detailIds)
{
    std::string text = "<Shader><Style Name='Normal'>";
    for (size_t i = 0; i < detailIds.size(); ++i)
    {
        text += "<Technique";
        if (detailIds[i] != -1)
            text += " DetailID='" + std::to_string(detailIds[i]) + "'";
        text += "><Pass><Fragment VShader='A.vsh' PShader='A.psh' RefAlpha='" + std::to_string(i) +
                "'/></Pass></Technique>";
    }
    return text + "</Style></Shader>";
}

class qxShaderInstances : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_folder.Write("Shaders/A.vsh", std::string("x"));
        m_folder.Write("Shaders/A.psh", std::string("x"));
        MountGameFolder();
        m_library.GetPrograms().GetShaderFolders().AddSearchFolder(u"Shaders");
    }
    void TearDown() override { m_library.SetDetailLevel(0); }

    std::unique_ptr<qxShaderInstance> Load(const std::string& file, const std::string& text)
    {
        m_folder.Write("Shaders/" + file, text);
        auto instance = std::make_unique<qxShaderInstance>(&m_library, nullptr, qxString(file.c_str()));
        instance->SetApplier(&m_applier);
        return instance;
    }

    qxTestFolder m_folder;
    qxFakeProgramFactory m_factory;
    qxShaderLibrary m_library{&m_factory};
    ScriptedApplier m_applier;
};

} // namespace

TEST_F(qxShaderInstances, TechniqueChoiceByDetailLevel)
{
    m_library.SetDetailLevel(3);
    const auto shader = Load("Levels.QXS", Material({-1, 2, 4}));
    EXPECT_TRUE(shader->BeginPass(0, -2));
    EXPECT_EQ(shader->GetTechnique(0), 1); // level 3 has none, level 2 has it
    shader->SelectTechniqueForDetail(3);
    EXPECT_EQ(shader->GetTechnique(0), 2);
    shader->SelectTechniqueForDetail(5);
    EXPECT_EQ(shader->GetTechnique(0), 2);

    m_library.SetDetailLevel(0);
    EXPECT_TRUE(shader->BeginPass(0, -2));
    EXPECT_EQ(shader->GetTechnique(0), 0);

    m_library.SetDetailLevel(2);
    const auto twice = Load("Twice.QXS", Material({2, 2, 1}));
    EXPECT_TRUE(twice->BeginPass(0, -2));
    EXPECT_EQ(twice->GetTechnique(0), 1);
}

TEST_F(qxShaderInstances, DeviceWithoutAScreenChoosesTechniquesAgain)
{
    // The in-memory device the factory gives for MORVANE_VIDEO=null, as the GL device's detail level does.
    setenv("MORVANE_VIDEO", "null", 1);
    const std::unique_ptr<qxVideoDevice> device(CreateVideoDevice(nullptr));
    unsetenv("MORVANE_VIDEO");
    // That device has no shader library of its own: the level reaches the one it is handed.
    auto* const headless = dynamic_cast<qxNullVideoDevice*>(device.get());
    ASSERT_NE(headless, nullptr);
    headless->SetDetailLevelHandler([this](int32_t level) { m_library.SetDetailLevel(level); });
    const auto shader = Load("Levels.QXS", Material({-1, 2, 4}));
    device->SetDetailLevel(4);
    EXPECT_TRUE(shader->BeginPass(0, -2));
    EXPECT_EQ(shader->GetTechnique(0), 2);
    device->SetDetailLevel(3);
    EXPECT_TRUE(shader->BeginPass(0, -2));
    EXPECT_EQ(shader->GetTechnique(0), 1);
}

TEST_F(qxShaderInstances, FailOverMovesForwardThenTheStyleStaysDead)
{
    qxLogCapture log(1);
    m_library.SetDetailLevel(3);
    const auto shader = Load("Fail.QXS", Material({1, 3, 2}));
    m_applier.refused = {1};
    EXPECT_TRUE(shader->BeginPass(0, -2));
    EXPECT_EQ(shader->GetTechnique(0), 2); // past the failed one, whatever its detail id

    // Validation is shared through the definition; a second instance keeps its own index.
    const auto other = Load("Fail.QXS", Material({1, 3, 2}));
    EXPECT_EQ(m_library.GetLoadedDefinitionCount(), 1);
    EXPECT_EQ(other->HasValidatedTechnique(0), 1);

    m_library.SetDetailLevel(3);
    m_applier.refused = {1, 2};
    EXPECT_FALSE(shader->BeginPass(0, -2));
    EXPECT_FALSE(shader->BeginPass(0, -2));
    EXPECT_EQ(shader->GetTechnique(0), -1);
    EXPECT_EQ(log.Count("Shader 'SHADERS\\FAIL.QXS', style 'Normal' failed to validate"), 1);
    EXPECT_EQ(shader->GetFragmentCount(0, -2), 0);
    EXPECT_EQ(shader->GetPassMask(0), 0u);
    EXPECT_EQ(shader->HasValidatedTechnique(0), -1);

    m_applier.refused.clear();
    shader->SelectTechniqueForDetail(1);
    EXPECT_EQ(shader->GetTechnique(0), 0);
    EXPECT_TRUE(shader->BeginPass(0, -2)); // not validated: chosen again for the level
    EXPECT_EQ(shader->GetTechnique(0), 1);
}

TEST_F(qxShaderInstances, PassLookupAndMasks)
{
    const auto shader = Load("Passes.QXS", R"(<S><Style Name='Normal'><Technique>
        <Pass Index='5'><Fragment VShader='A.vsh' PShader='A.psh' RefAlpha='5'/></Pass>
      </Technique></Style><Style Name='Wide'><Technique>
        <Pass Index='0'><Fragment VShader='A.vsh' PShader='A.psh' RefAlpha='0'/></Pass>
        <Pass Index='33'><Fragment VShader='A.vsh' PShader='A.psh' RefAlpha='33'/>
          <Fragment VShader='A.vsh' PShader='A.psh'/></Pass>
      </Technique></Style><Style Name='Empty'><Technique/></Style></S>)");
    EXPECT_EQ(shader->GetPassMask(0), 0x20u);
    // A lone pass draws for any pass number.
    ASSERT_TRUE(shader->BeginPass(0, -2));
    ASSERT_EQ(shader->GetFragmentCount(0, -2), 1);
    EXPECT_TRUE(shader->ApplyFragment(0, 0, -2));
    EXPECT_EQ(m_applier.lastTag, 5);

    const uint32_t wide = ShaderStyleId(u"Wide");
    EXPECT_EQ(shader->GetPassMask(wide), 0x3u);
    const int32_t style = shader->FindStyleIndexById(wide);
    ASSERT_EQ(style, 1);
    ASSERT_TRUE(shader->BeginPass(1, style));
    // Index 33 advertises bit 1, and a pass-1 draw draws it rather than the first pass.
    EXPECT_EQ(shader->GetFragmentCount(1, style), 2);
    EXPECT_TRUE(shader->ApplyFragment(1, 0, style));
    EXPECT_EQ(m_applier.lastTag, 33);
    EXPECT_FALSE(shader->ApplyFragment(1, 2, style));
    EXPECT_EQ(shader->FindStyleIndexById(12345u), -1);
    EXPECT_EQ(shader->FindStyleIndexById(0), -2);

    // A technique without passes validates at once and draws nothing.
    ASSERT_TRUE(shader->SelectStyle(u"Empty"));
    EXPECT_TRUE(shader->BeginPass(0, -2));
    EXPECT_EQ(shader->GetTechnique(2), 0);
    EXPECT_EQ(shader->GetFragmentCount(0, -2), 0);
}

TEST_F(qxShaderInstances, AStyleThatLostItsTechniquesToDamageDrawsNothing)
{
    // One byte of the attribute's name damaged: the document ends there, the style before its first technique.
    std::string text = Material({3, 2});
    text.replace(text.find("DetailID"), 8, "Detail<D");
    qxLogCapture log(1);
    const auto shader = Load("Damaged.QXS", text);
    EXPECT_EQ(log.Count("DAMAGED.QXS contains errors"), 1);
    ASSERT_NE(shader->GetDefinition(), nullptr);
    ASSERT_EQ(shader->GetDefinition()->styles.size(), 1u);
    EXPECT_TRUE(shader->GetDefinition()->styles[0].techniques.empty());
    EXPECT_EQ(shader->GetPassMask(0), 0u);
    EXPECT_EQ(shader->GetTechnique(0), -1);
    EXPECT_EQ(shader->HasValidatedTechnique(0), -1);
    EXPECT_FALSE(shader->BeginPass(0, -2));
    EXPECT_EQ(shader->GetFragmentCount(0, -2), 0);
    EXPECT_FALSE(shader->ApplyFragment(0, 0, -2));
    shader->BindAllConstants();
}

TEST_F(qxShaderInstances, BindingCachesAndSharedDefinitions)
{
    {
        const auto first = Load("Shared.QXS", Material({-1}));
        const auto second = Load("Shared.QXS", Material({-1}));
        EXPECT_EQ(first->GetDefinition(), second->GetDefinition());
        EXPECT_EQ(first->GetDefinition()->references, 2);
        ASSERT_TRUE(first->BeginPass(0, -2));
        ASSERT_TRUE(first->ApplyFragment(0, 0, -2));
        // Validation applied with scratch caches; the draw filled the instance's own.
        const qxFragmentBindings* const bindings = first->GetBindings(0, 0, 0, 0);
        ASSERT_NE(bindings, nullptr);
        EXPECT_EQ(bindings->vertex.at(0).state, 1);
        EXPECT_TRUE(second->GetBindings(0, 0, 0, 0)->vertex.empty());
        first->ResetBindings();
        EXPECT_EQ(bindings->vertex.at(0).state, 0);
    }
    EXPECT_EQ(m_library.GetLoadedDefinitionCount(), 0);
    EXPECT_EQ(m_library.GetPrograms().GetVertexProgramCount(), 0);
}

TEST_F(qxShaderInstances, MissingFileDrawsNothing)
{
    qxLogCapture log(0);
    qxShaderInstance shader(&m_library, nullptr, u"Nowhere.QXS");
    EXPECT_EQ(log.Count("ShaderFactory: Shader ^1Nowhere.QXS^7 not found!"), 1);
    EXPECT_EQ(shader.GetDefinition(), nullptr);
    EXPECT_EQ(shader.GetCurrentStyle(), -1);
    EXPECT_FALSE(shader.BeginPass(0, -2));
    EXPECT_EQ(shader.GetFragmentCount(0, -2), 0);
    EXPECT_EQ(shader.GetPassMask(0), 0u);
    EXPECT_FALSE(shader.SelectStyle(u"Normal"));
    EXPECT_EQ(shader.ValidateCurrentTechnique(), -1);
    EXPECT_TRUE(shader.GetName().IsEmpty());
}
