// qxShaderInstance: technique choice. Validation results live in the shared definition, technique indices
// in the instance; a detail-level change clears the former, so every instance chooses again at its next pass.
#include "render/qxShaderInstance.h"

#include "base/qxLog.h"
#include "core/ResourceFactory.h"
#include "render/qxShaderLibrary.h"

#include <algorithm>
#include <functional>

// Chooses, checks and binds the techniques of one shared shader definition. The constructor builds
// m_styles in the shape of the definition, from styles down to fragments, so one set of positions
// addresses both; the other methods depend on that match. BeginPass settles a style's technique
// through SelectAndValidate, after which ApplyFragment binds that technique's fragments and
// records the result in this instance. Style arguments mostly go through ResolveStyle, where -2
// stands for the current style. Without a library or a resolved path there is no definition, and
// the methods answer with false, -1, zero or nothing.
qxShaderInstance::qxShaderInstance(qxShaderLibrary* library, qxVideoDevice* device, const qxString& name)
{
    if (library == nullptr)
        return;
    const qxString path = library->GetPrograms().GetShaderFolders().Resolve(name, true);
    if (path.IsEmpty())
        return;
    // Set only once a path is found, so the destructor releases a definition only if one was
    // acquired.
    m_library = library;
    m_definition = library->AcquireDefinition(device, path);
    for (const qxShaderStyle& style : m_definition->styles)
    {
        StyleState& styleState = m_styles.emplace_back();
        // A style without techniques (a damaged file) has nothing to draw with.
        if (style.techniques.empty())
            styleState.technique = -1;
        for (const qxShaderTechnique& technique : style.techniques)
        {
            TechniqueState& techniqueState = styleState.techniques.emplace_back();
            // The pass's own number is kept beside its bindings because it need not equal the
            // pass's position in the list.
            for (const qxShaderPass& pass : technique.passes)
                techniqueState.passes.push_back({pass.index, std::vector<qxFragmentBindings>(pass.fragments.size())});
        }
    }
    // Harmless for a definition without styles, since ResolveStyle checks the range at each use.
    m_currentStyle = 0;
}

qxShaderInstance::~qxShaderInstance()
{
    if (m_library != nullptr)
        m_library->ReleaseDefinition(m_definition);
}

qxString qxShaderInstance::GetName() const
{
    return m_definition != nullptr ? m_definition->GetName() : qxString();
}

// Takes a plain position: -2 is not resolved here and gives -1, the same answer as for a style
// with no usable technique.
int32_t qxShaderInstance::GetTechnique(int32_t style) const
{
    return style >= 0 && style < static_cast<int32_t>(m_styles.size()) ? m_styles[static_cast<size_t>(style)].technique
                                                                       : -1;
}

bool qxShaderInstance::SelectStyle(const qxString& name)
{
    return SelectFirstStyle([&](const qxShaderStyle& style) { return style.name == name; });
}

// Stores an index without checking its range. One outside the styles makes ResolveStyle return -1
// later, so passes are refused until another style is selected.
bool qxShaderInstance::SetStyleIndex(int32_t index)
{
    if (m_definition == nullptr)
        return false;
    m_currentStyle = index;
    return true;
}

// An id of 0 is compared like any other here, whereas FindStyleIndexById reads it as the current
// style.
bool qxShaderInstance::SelectStyleById(uint32_t id)
{
    return SelectFirstStyle([&](const qxShaderStyle& style) { return style.id == id; });
}

// The first match wins when styles share a name or id; with no match the current style stays as it
// was.
bool qxShaderInstance::SelectFirstStyle(const std::function<bool(const qxShaderStyle&)>& matches)
{
    if (m_definition == nullptr)
        return false;
    for (size_t i = 0; i < m_definition->styles.size(); ++i)
    {
        if (matches(m_definition->styles[i]))
        {
            m_currentStyle = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// Takes the first technique whose detailId reaches the level, or the last one if none does. With
// ids 1, 2, 3, level 2 gives position 1 and level 5 gives position 2; an empty list gives -1.
// Nothing is validated here: SelectAndValidate keeps this choice only if the technique is already
// validated, and otherwise chooses again from the definition's own level.
void qxShaderInstance::SelectTechniqueForDetail(int32_t level)
{
    if (m_definition == nullptr || m_currentStyle < 0 || m_currentStyle >= static_cast<int32_t>(m_styles.size()))
        return;
    const auto& techniques = m_definition->styles[static_cast<size_t>(m_currentStyle)].techniques;
    int32_t chosen = static_cast<int32_t>(techniques.size()) - 1;
    for (size_t i = 0; i < techniques.size(); ++i)
    {
        if (techniques[i].detailId >= level)
        {
            chosen = static_cast<int32_t>(i);
            break;
        }
    }
    m_styles[static_cast<size_t>(m_currentStyle)].technique = chosen;
}

// Returns -1 when the style is unknown or has no technique selected, otherwise 1 or 0. The 1 means
// that some technique of the style is validated, not necessarily the selected one.
int32_t qxShaderInstance::HasValidatedTechnique(uint32_t styleId) const
{
    const int32_t style = ResolveStyle(FindStyleIndexById(styleId));
    if (style < 0 || m_styles[static_cast<size_t>(style)].technique < 0)
        return -1;
    const auto& techniques = m_definition->styles[static_cast<size_t>(style)].techniques;
    return std::any_of(techniques.begin(), techniques.end(), [](const qxShaderTechnique& t) { return t.validated; })
               ? 1
               : 0;
}

void qxShaderInstance::BindAllConstants()
{
    const int32_t style = ResolveStyle(-2);
    if (style < 0)
        return;
    const int32_t technique = m_styles[static_cast<size_t>(style)].technique;
    if (technique < 0)
        return;
    const qxShaderTechnique& definition =
        m_definition->styles[static_cast<size_t>(style)].techniques[static_cast<size_t>(technique)];
    for (int32_t i = 0; i < static_cast<int32_t>(definition.passes.size()); ++i)
    {
        const int32_t passIndex = definition.FindPassIndex(i);
        const qxShaderPass& pass = definition.passes[static_cast<size_t>(passIndex)];
        PassState& state = m_styles[static_cast<size_t>(style)]
                               .techniques[static_cast<size_t>(technique)]
                               .passes[static_cast<size_t>(passIndex)];
        // Results are ignored, so a fragment that fails to bind does not stop the others.
        for (size_t k = 0; k < pass.fragments.size(); ++k)
            Apply(pass.fragments[k], state.fragments[k]);
    }
}

uint32_t qxShaderInstance::GetPassMask(uint32_t styleId) const
{
    const int32_t style = ResolveStyle(FindStyleIndexById(styleId));
    if (style < 0)
        return 0;
    const int32_t technique = m_styles[static_cast<size_t>(style)].technique;
    if (technique < 0)
        return 0;
    uint32_t mask = 0;
    // The mask keeps the shift within 32 bits, as a longer shift is undefined. Passes 0, 1 and 3
    // give 11; pass 32 would share bit 0 with pass 0.
    for (const PassState& pass : m_styles[static_cast<size_t>(style)].techniques[static_cast<size_t>(technique)].passes)
        mask |= 1u << (pass.index & 31);
    return mask;
}

int32_t qxShaderInstance::ValidateCurrentTechnique()
{
    const int32_t style = ResolveStyle(-2);
    if (style < 0 || m_styles[static_cast<size_t>(style)].technique < 0)
        return -1;
    // The result can be dropped because a failure writes -1 into the technique returned below.
    // Only pass 0 is checked.
    SelectAndValidate(style, 0);
    return m_styles[static_cast<size_t>(style)].technique;
}

int32_t qxShaderInstance::FindStyleIndexById(uint32_t id) const
{
    if (m_definition == nullptr)
        return -1;
    // Tested before the search, so a style whose own id is 0 cannot be found this way.
    if (id == 0)
        return -2;
    for (size_t i = 0; i < m_definition->styles.size(); ++i)
    {
        if (m_definition->styles[i].id == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Binds nothing itself. It may switch the style's technique, so it belongs before GetFragmentCount
// and ApplyFragment, which use whatever technique is selected.
bool qxShaderInstance::BeginPass(int32_t pass, int32_t styleIndex)
{
    const int32_t style = ResolveStyle(styleIndex);
    // A style whose techniques all failed holds -1 and is turned away here, so the search and its
    // warning are not repeated at each pass. SelectTechniqueForDetail can give it a technique
    // again.
    if (style < 0 || m_styles[static_cast<size_t>(style)].technique < 0)
        return false;
    return SelectAndValidate(style, pass);
}

int32_t qxShaderInstance::GetFragmentCount(int32_t pass, int32_t styleIndex) const
{
    const int32_t style = ResolveStyle(styleIndex);
    if (style < 0)
        return 0;
    const int32_t technique = m_styles[static_cast<size_t>(style)].technique;
    if (technique < 0)
        return 0;
    const qxShaderPass* const found =
        m_definition->styles[static_cast<size_t>(style)].techniques[static_cast<size_t>(technique)].FindPass(pass);
    return found != nullptr ? static_cast<int32_t>(found->fragments.size()) : 0;
}

bool qxShaderInstance::ApplyFragment(int32_t pass, int32_t fragment, int32_t styleIndex)
{
    const int32_t style = ResolveStyle(styleIndex);
    if (style < 0)
        return false;
    const int32_t technique = m_styles[static_cast<size_t>(style)].technique;
    if (technique < 0)
        return false;
    const qxShaderTechnique& definition =
        m_definition->styles[static_cast<size_t>(style)].techniques[static_cast<size_t>(technique)];
    // Turns the pass's number into its position, which then indexes both the definition and this
    // instance's state.
    const int32_t passIndex = definition.FindPassIndex(pass);
    if (passIndex < 0 || fragment < 0 ||
        fragment >= static_cast<int32_t>(definition.passes[static_cast<size_t>(passIndex)].fragments.size()))
        return false;
    PassState& state = m_styles[static_cast<size_t>(style)]
                           .techniques[static_cast<size_t>(technique)]
                           .passes[static_cast<size_t>(passIndex)];
    return Apply(definition.passes[static_cast<size_t>(passIndex)].fragments[static_cast<size_t>(fragment)],
                 state.fragments[static_cast<size_t>(fragment)]);
}

// Covers every style and technique, not just the current ones. Entries are overwritten in place,
// so pointers from GetBindings stay valid.
void qxShaderInstance::ResetBindings()
{
    for (StyleState& style : m_styles)
    {
        for (TechniqueState& technique : style.techniques)
        {
            for (PassState& pass : technique.passes)
            {
                for (qxFragmentBindings& bindings : pass.fragments)
                {
                    std::fill(bindings.vertex.begin(), bindings.vertex.end(), qxBinding());
                    std::fill(bindings.pixel.begin(), bindings.pixel.end(), qxBinding());
                }
            }
        }
    }
}

// All four arguments are positions: -2 is not resolved, and the pass is not looked up by number as
// in ApplyFragment. The result points into this instance's own state.
const qxFragmentBindings* qxShaderInstance::GetBindings(int32_t style, int32_t technique, int32_t pass,
                                                        int32_t fragment) const
{
    if (style < 0 || style >= static_cast<int32_t>(m_styles.size()))
        return nullptr;
    const auto& techniques = m_styles[static_cast<size_t>(style)].techniques;
    if (technique < 0 || technique >= static_cast<int32_t>(techniques.size()))
        return nullptr;
    const auto& passes = techniques[static_cast<size_t>(technique)].passes;
    if (pass < 0 || pass >= static_cast<int32_t>(passes.size()))
        return nullptr;
    const auto& fragments = passes[static_cast<size_t>(pass)].fragments;
    return fragment >= 0 && fragment < static_cast<int32_t>(fragments.size())
               ? &fragments[static_cast<size_t>(fragment)]
               : nullptr;
}

// A result of 0 or more also proves that m_definition is set, so callers use it without a check of
// their own.
int32_t qxShaderInstance::ResolveStyle(int32_t styleIndex) const
{
    if (m_definition == nullptr)
        return -1;
    const int32_t style = styleIndex == -2 ? m_currentStyle : styleIndex;
    return style >= 0 && style < static_cast<int32_t>(m_styles.size()) ? style : -1;
}

bool qxShaderInstance::SelectAndValidate(int32_t style, int32_t pass)
{
    qxShaderStyle& definition = m_definition->styles[static_cast<size_t>(style)];
    int32_t& index = m_styles[static_cast<size_t>(style)].technique;
    const int32_t count = static_cast<int32_t>(definition.techniques.size());
    if (count == 0)
    {
        index = -1;
        return false;
    }
    // A validated technique is kept whatever its detail level and whichever pass is asked for now.
    if (index >= 0 && index < count && definition.techniques[static_cast<size_t>(index)].validated)
        return true;
    index = -1;
    const int32_t level = m_definition->detailLevel;
    // Searches from the definition's level downwards. The inner loop has no break, so the last of
    // several equal ids wins: with ids 1, 2, 2 and level 3, nothing matches 3 and then level 2
    // gives position 2.
    for (int32_t l = level; l >= 1 && index < 0; --l)
    {
        for (int32_t t = 0; t < count; ++t)
        {
            if (definition.techniques[static_cast<size_t>(t)].detailId == l)
                index = t;
        }
    }
    // No technique has an id from 1 to the level, so the walk starts at the first one whatever its
    // id.
    if (index < 0)
        index = 0;
    while (true)
    {
        qxShaderTechnique& technique = definition.techniques[static_cast<size_t>(index)];
        if (technique.validated || Validate(technique, pass))
            return true;
        // The walk only goes forward: starting at position 1 of 3 it tries 1 and 2, never 0.
        if (index == count - 1)
        {
            LogWarning("Shader '%s', style '%s' failed to validate", m_definition->GetName(), definition.name);
            index = -1;
            return false;
        }
        ++index;
    }
}

bool qxShaderInstance::Validate(qxShaderTechnique& technique, int32_t pass)
{
    const qxShaderPass* const found = technique.FindPass(pass);
    // Set before the checks, so a technique that lacks this pass counts as validated; a failing
    // fragment takes it back.
    technique.validated = true;
    if (found == nullptr)
        return true;
    for (const qxShaderFragment& fragment : found->fragments)
    {
        // The trial binding writes to a throwaway record, leaving the instance's own bindings
        // untouched.
        qxFragmentBindings scratch;
        if (!Apply(fragment, scratch) ||
            (m_applier != nullptr ? !m_applier->ValidateDevice(fragment) : !fragment.HasMappableStates()))
        {
            technique.validated = false;
            return false;
        }
    }
    return true;
}

// Both programs must be present before the applier is asked. Without an applier that alone is
// success, and the bindings are left as they were.
bool qxShaderInstance::Apply(const qxShaderFragment& fragment, qxFragmentBindings& bindings)
{
    if (fragment.vertexProgram == nullptr || fragment.pixelProgram == nullptr)
        return false;
    return m_applier == nullptr || m_applier->BindFragment(fragment, bindings);
}
