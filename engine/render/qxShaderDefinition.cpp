// qxShaderDefinition: loading. Nesting is not tracked: every element attaches to the most recent element
// of its parent kind in document order, so a Pass written after </Style> still lands in that style.
#include "render/qxShaderDefinition.h"

#include "base/qxFileSystem.h"
#include "base/qxHash.h"
#include "base/qxLog.h"
#include "base/qxStream.h"
#include "core/ResourceFactory.h"
#include "render/qxProgramCache.h"
#include "render/qxShaderKeywords.h"
#include "render/qxXmlReader.h"

#include <cmath>
#include <cstring>

namespace
{

// Builds the tree of styles, techniques, passes and fragments from a file's XML and holds the
// programs its fragments use. Load reads the bytes and hands them to Parse, whose reader calls
// OnElement for each element; that appends to the last entry of the parent list. ReadFragment then
// fills in states and acquires programs from the shared cache, using the macros its technique has
// gathered so far, so a Define has to come before the fragments that need it. The destructor hands
// those programs back.
bool HasControlCharacter(const qxString& text)
{
    for (int32_t i = 0; i < text.Length(); ++i)
    {
        if (text[i] < 0x20 || text[i] == 0x7F)
            return true;
    }
    return false;
}

// "TSSProject2" gives 2; -1 for a name that is not that attribute with a stage 0-3.
int32_t StageOfAttribute(const qxString& name, const char* prefix)
{
    const int32_t length = static_cast<int32_t>(std::strlen(prefix));
    // The length test comes first so that the index below is in range. It also rejects a bare
    // "TSSProject" and a two-digit "TSSProject12".
    if (name.Length() != length + 1 || !StartsWithNoCase(name, prefix))
        return -1;
    const char16_t digit = name[length];
    return digit >= u'0' && digit <= u'3' ? digit - u'0' : -1;
}

} // namespace

uint32_t ShaderStyleId(const qxString& name)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(name.Length()) * 2);
    for (int32_t i = 0; i < name.Length(); ++i)
    {
        // Splitting each unit by hand, low byte first, keeps the id the same on any host: "A"
        // (0x0041) adds 0x41, then 0x00. Case is not folded, so names differing only in case hash
        // different bytes.
        bytes.push_back(static_cast<uint8_t>(name[i] & 0xFF));
        bytes.push_back(static_cast<uint8_t>(name[i] >> 8));
    }
    // An empty name gets 0 without hashing, the same id a style has when it carries no Name.
    return name.IsEmpty() ? 0u : HashBytes(0u, bytes.data(), bytes.size());
}

// States behind a switch are checked only when that switch is on, so a bad keyword for a disabled
// feature does not reject the fragment. The depth and alpha tests have no switch here and are
// checked every time.
bool qxShaderFragment::HasMappableStates() const
{
    if (!IsCompareValue(depthTest) || !IsCompareValue(alphaTest))
        return false;
    if (stencilEnable && (!IsStencilValue(stencilFail) || !IsStencilValue(stencilDepthFail) ||
                          !IsStencilValue(stencilPass) || !IsCompareValue(stencilTest)))
        return false;
    // The back-face values count only when both stencil switches are set; two-sided alone is
    // ignored.
    if (stencilEnable && twoSidedStencil &&
        (!IsStencilValue(backStencilFail) || !IsStencilValue(backStencilDepthFail) ||
         !IsStencilValue(backStencilPass) || !IsCompareValue(backStencilTest)))
        return false;
    if (alphaBlend && (!IsBlendValue(srcBlend) || !IsBlendValue(destBlend)))
        return false;
    // This check does not depend on alphaBlend: separate alpha factors must be mappable even with
    // ordinary blending off.
    if (separateAlphaBlend && (!IsBlendValue(srcBlendAlpha) || !IsBlendValue(destBlendAlpha)))
        return false;
    return true;
}

int32_t qxShaderTechnique::FindPassIndex(int32_t pass) const
{
    for (size_t i = 0; i < passes.size(); ++i)
    {
        // Only the stored index is masked, so a pass written as 33 answers to 1. The argument is
        // compared as given: asking for 33 matches nothing and falls back to the first pass.
        if ((passes[i].index & 31) == pass)
            return static_cast<int32_t>(i);
    }
    return passes.empty() ? -1 : 0;
}

const qxShaderPass* qxShaderTechnique::FindPass(int32_t pass) const
{
    const int32_t index = FindPassIndex(pass);
    // The pointer refers into the passes vector, so adding a pass to the technique can invalidate
    // it.
    return index < 0 ? nullptr : &passes[static_cast<size_t>(index)];
}

qxShaderDefinition::qxShaderDefinition(qxProgramCache& programs, qxVideoDevice* device, const qxString& path)
    : m_programs(programs), m_device(device), m_name(path)
{
}

qxShaderDefinition::~qxShaderDefinition()
{
    // Fragments hold plain pointers, and nothing else in the definition gives programs back, so
    // this walk must reach each fragment once. A fragment whose program was never found passes
    // null to the release calls.
    for (qxShaderStyle& style : styles)
    {
        for (qxShaderTechnique& technique : style.techniques)
        {
            for (qxShaderPass& pass : technique.passes)
            {
                for (qxShaderFragment& fragment : pass.fragments)
                {
                    m_programs.ReleasePixelProgram(fragment.pixelProgram);
                    m_programs.ReleaseVertexProgram(fragment.vertexProgram);
                }
            }
        }
    }
}

std::unique_ptr<qxShaderDefinition> qxShaderDefinition::Load(qxProgramCache& programs, qxVideoDevice* device,
                                                             const qxString& path)
{
    auto definition = std::make_unique<qxShaderDefinition>(programs, device, path);
    // One line per loading step (six per file): the log shows how far a damaged definition got.
    LogInfo("D3D9Video: Loading %s", path);
    std::vector<uint8_t> bytes;
    {
        // The inner scope closes the stream before parsing starts, so the material file is not
        // held open while fragments acquire their programs.
        const std::unique_ptr<qxStream> stream = OpenFile(path);
        LogInfo("D3D9Video: Loading %s", path);
        const int32_t size = stream->GetSize();
        if (size > 0)
        {
            bytes.resize(static_cast<size_t>(size));
            bytes.resize(static_cast<size_t>(stream->Read(bytes.data(), size)));
        }
    }
    for (int32_t i = 0; i < 4; ++i)
        LogInfo("D3D9Video: Loading %s", path);
    // A file of size 0 still goes through Parse, with length 0, and a definition is returned
    // either way; callers cannot detect a damaged file from a null result.
    definition->Parse(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Load takes no reference on behalf of its caller; the count starts at zero.
    definition->references = 0;
    definition->detailLevel = 0;
    LogInfo("D3D9Video: %s created", path);
    return definition;
}

void qxShaderDefinition::Parse(const uint8_t* bytes, int32_t length)
{
    // Elements are handled while the reader runs, so programs may already be acquired when an
    // error turns up. Styles are not cleared first: a second Parse on the same definition adds to
    // the tree.
    const bool ok = qxXmlReader::Parse(
        bytes, length, [this](const qxString& element, const qxXmlAttributes& list) { OnElement(element, list); });
    if (!ok)
        LogWarning("D3D9Video: %s contains errors", m_name);
}

void qxShaderDefinition::OnElement(const qxString& element, const qxXmlAttributes& attributes)
{
    if (EqualsNoCase(element, "Style"))
    {
        qxShaderStyle& style = styles.emplace_back();
        // A Style without a Name is still added, with an empty name and id 0. The name and id are
        // set together so that they stay in step.
        for (const auto& [name, value] : attributes)
        {
            if (EqualsNoCase(name, "Name"))
            {
                style.name = value;
                style.id = ShaderStyleId(value);
            }
        }
        return;
    }
    // Calling back() on an empty vector is undefined, so anything before the first Style is
    // dropped here.
    if (styles.empty())
        return;
    qxShaderStyle& style = styles.back();
    if (EqualsNoCase(element, "Technique"))
    {
        qxShaderTechnique& technique = style.techniques.emplace_back();
        for (const auto& [name, value] : attributes)
        {
            if (EqualsNoCase(name, "DetailID"))
                technique.detailId = value.ToInt();
        }
        return;
    }
    // A new Style starts with no techniques. A Pass that follows it directly is therefore dropped
    // rather than added to the previous style's technique.
    if (style.techniques.empty())
        return;
    qxShaderTechnique& technique = style.techniques.back();
    if (EqualsNoCase(element, "Pass"))
    {
        qxShaderPass& pass = technique.passes.emplace_back();
        for (const auto& [name, value] : attributes)
        {
            // Indexes are stored as written and need not be unique; when two match, FindPassIndex
            // picks the earlier one. A Pass without an Index keeps 0.
            if (EqualsNoCase(name, "Index"))
                pass.index = value.ToInt();
        }
        return;
    }
    if (EqualsNoCase(element, "Define"))
    {
        // Each attribute is one macro, its name the macro's name, so a Define with FOG="1" and
        // LIGHTS="4" adds two. They belong to the technique, not to the latest pass, and keep
        // document order.
        for (const auto& [name, value] : attributes)
        {
            // A line break in a macro would inject directives into the compiler's preamble.
            if (HasControlCharacter(name) || HasControlCharacter(value) || name.IsEmpty())
            {
                LogWarning("D3D9Video: %s: define %s skipped", m_name, name);
                continue;
            }
            technique.defines.push_back({name, value});
        }
        return;
    }
    // A Fragment before the technique's first Pass is ignored, as are elements of unknown names.
    if (EqualsNoCase(element, "Fragment") && !technique.passes.empty())
    {
        // The fragment is added before its attributes are read, so it stays in the pass even when
        // neither program is found.
        qxShaderFragment& fragment = technique.passes.back().fragments.emplace_back();
        ReadFragment(technique, fragment, attributes);
    }
}

void qxShaderDefinition::ReadFragment(qxShaderTechnique& technique, qxShaderFragment& fragment,
                                      const qxXmlAttributes& attributes)
{
    for (const auto& [name, value] : attributes)
    {
        const bool isVertex = EqualsNoCase(name, "VShader");
        if (isVertex || EqualsNoCase(name, "PShader"))
        {
            const ResourceFactory& shaders = m_programs.GetShaderFolders();
            const qxString path = shaders.Resolve(value, false);
            // A failed lookup leaves the fragment's program as it was: null, or the one from an
            // earlier attribute.
            if (path.IsEmpty())
            {
                LogPrint("%s: %s ^1%s^7 not found while compiling %s!", shaders.GetName(), shaders.GetKind(), value,
                         m_name);
            }
            else if (isVertex)
            {
                // A repeated attribute replaces the program: the earlier one goes back to its cache.
                m_programs.ReleaseVertexProgram(fragment.vertexProgram);
                // The macros are those gathered up to this point; a Define later in the technique
                // does not affect this program.
                fragment.vertexProgram = m_programs.AcquireVertexProgram(m_device, path, technique.defines);
            }
            else
            {
                m_programs.ReleasePixelProgram(fragment.pixelProgram);
                fragment.pixelProgram = m_programs.AcquirePixelProgram(m_device, path, technique.defines);
            }
            continue;
        }
        // Converted for every remaining attribute, though the keyword and float branches read the
        // text itself. The byte-sized states keep the low 8 bits: 256 becomes 0 and -1 becomes
        // 255.
        const int32_t number = value.ToInt();
        // Names match without regard to case, and an unknown one falls through unnoticed. The two
        // texture attributes at the end OR into one value per stage, so their order does not
        // matter: TSSTransform1="2" with TSSProject1 gives 0x102 for stage 1. TSSProject counts by
        // its presence; its value is not read.
        if (EqualsNoCase(name, "ZWrite"))
            fragment.depthWrite = number != 0;
        else if (EqualsNoCase(name, "AlphaBlend"))
            fragment.alphaBlend = number != 0;
        else if (EqualsNoCase(name, "SeperateAlphaBlend"))
            fragment.separateAlphaBlend = number != 0;
        else if (EqualsNoCase(name, "StencilEnable"))
            fragment.stencilEnable = number != 0;
        else if (EqualsNoCase(name, "StencilEnable2"))
            fragment.twoSidedStencil = number != 0;
        else if (EqualsNoCase(name, "RefAlpha"))
            fragment.alphaRef = static_cast<uint8_t>(number & 0xFF);
        else if (EqualsNoCase(name, "RefStencil"))
            fragment.stencilRef = static_cast<uint8_t>(number & 0xFF);
        else if (EqualsNoCase(name, "StencilMask"))
            fragment.stencilMask = static_cast<uint8_t>(number & 0xFF);
        else if (EqualsNoCase(name, "StencilWriteMask"))
            fragment.stencilWriteMask = static_cast<uint8_t>(number & 0xFF);
        else if (EqualsNoCase(name, "SrcBlend"))
            fragment.srcBlend = ParseBlendKeyword(value);
        else if (EqualsNoCase(name, "DestBlend"))
            fragment.destBlend = ParseBlendKeyword(value);
        else if (EqualsNoCase(name, "SrcBlendAlpha"))
            fragment.srcBlendAlpha = ParseBlendKeyword(value);
        else if (EqualsNoCase(name, "DestBlendAlpha"))
            fragment.destBlendAlpha = ParseBlendKeyword(value);
        else if (EqualsNoCase(name, "ZTest"))
            fragment.depthTest = ParseCompareKeyword(value);
        else if (EqualsNoCase(name, "AlphaTest"))
            fragment.alphaTest = ParseCompareKeyword(value);
        else if (EqualsNoCase(name, "StencilTest"))
            fragment.stencilTest = ParseCompareKeyword(value);
        else if (EqualsNoCase(name, "StencilTest2"))
            fragment.backStencilTest = ParseCompareKeyword(value);
        else if (EqualsNoCase(name, "StencilFail"))
            fragment.stencilFail = ParseStencilKeyword(value);
        else if (EqualsNoCase(name, "StencilZFail"))
            fragment.stencilDepthFail = ParseStencilKeyword(value);
        else if (EqualsNoCase(name, "StencilPass"))
            fragment.stencilPass = ParseStencilKeyword(value);
        else if (EqualsNoCase(name, "StencilFail2"))
            fragment.backStencilFail = ParseStencilKeyword(value);
        else if (EqualsNoCase(name, "StencilZFail2"))
            fragment.backStencilDepthFail = ParseStencilKeyword(value);
        else if (EqualsNoCase(name, "StencilPass2"))
            fragment.backStencilPass = ParseStencilKeyword(value);
        else if (EqualsNoCase(name, "Culling"))
            fragment.culling = ParseCullKeyword(value, fragment.culling);
        else if (EqualsNoCase(name, "ZBias"))
            fragment.depthBias = value.ToFloat();
        else if (EqualsNoCase(name, "ZSlopeBias"))
            fragment.slopeDepthBias = value.ToFloat();
        else if (const int32_t stage = StageOfAttribute(name, "TSSProject"); stage >= 0)
            fragment.textureTransform[static_cast<size_t>(stage)] |= 0x100;
        else if (const int32_t transformStage = StageOfAttribute(name, "TSSTransform"); transformStage >= 0)
            fragment.textureTransform[static_cast<size_t>(transformStage)] |= number;
    }
}
