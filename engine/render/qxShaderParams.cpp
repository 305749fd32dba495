// qxShaderParams: the name registry and the parameter blocks.
#include "render/qxShaderParams.h"

#include <algorithm>

namespace
{

// Interns parameter names as integer ids in one global registry and stores values in blocks that
// are searched by id, then through their parents. Adding a parameter registers its name and raises
// the entry's count; removing it lowers the count again. The setters share one path that finds the
// record, retags its type and raises its change count before the value is written.
struct RegistryEntry
{
    qxString name;
    int32_t id;
    int32_t count;
};

// Shader parameters belong to the main thread (rendering takes no locks).
struct Registry
{
    std::vector<RegistryEntry> entries;
    int32_t nextId = 0;
};

Registry& GetRegistry()
{
    // Built on the first call, so blocks created during static initialisation elsewhere can
    // already use it.
    static Registry registry;
    return registry;
}

qxString StripIndexZero(const qxString& name)
{
    const int32_t length = name.Length();
    // The length test guards the three index reads. "Lights[0]" becomes "Lights", while
    // "Lights[1]" stays a separate name.
    if (length >= 3 && name[length - 3] == u'[' && name[length - 2] == u'0' && name[length - 1] == u']')
        return qxString(name.c_str(), length - 3);
    return name;
}

// The pointer leads into the registry's vector, so it holds only until an entry is added or
// erased.
RegistryEntry* FindEntry(int32_t id)
{
    for (RegistryEntry& entry : GetRegistry().entries)
    {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

} // namespace

int32_t RegisterShaderParamName(const qxString& name)
{
    if (name.IsEmpty())
        return -1;
    const qxString key = StripIndexZero(name);
    Registry& registry = GetRegistry();
    for (const RegistryEntry& entry : registry.entries)
    {
        if (entry.name == key)
            return entry.id;
    }
    // The entry starts at 1 for the registration itself. A first AddParam makes it 2 and the
    // matching RemoveParam brings it back to 1, so the name keeps its id.
    registry.entries.push_back({key, registry.nextId, 1});
    return registry.nextId++;
}

qxString GetShaderParamName(int32_t id)
{
    const RegistryEntry* const entry = FindEntry(id);
    return entry != nullptr ? entry->name : qxString();
}

int32_t GetShaderParamNameCount(int32_t id)
{
    const RegistryEntry* const entry = FindEntry(id);
    return entry != nullptr ? entry->count : 0;
}

qxShaderParams::~qxShaderParams()
{
    // Ids are unique within a block, so each call removes exactly the last record and the loop
    // ends.
    while (!m_params.empty())
        RemoveParam(m_params.back().id);
}

qxShaderParams* qxShaderParams::SetParent(qxShaderParams* parent)
{
    // The parent is held as a plain pointer and must outlive its use here. Chain walks stop only
    // at a null parent, so a block must never become its own ancestor.
    m_parent = parent;
    return parent;
}

int32_t qxShaderParams::AddParam(const qxString& name, int32_t kind, bool local)
{
    const int32_t id = RegisterShaderParamName(name);
    if (id < 0)
        return id;
    // The lookup cannot fail, because the name was registered just above.
    FindEntry(id)->count += 1;
    if (FindLocalParamIndex(id) >= 0)
        return id;
    qxShaderParam param;
    param.name = StripIndexZero(name);
    param.id = id;
    param.kind = kind;
    param.flags = qxParamCreated | (local ? qxParamLocal : 0u);
    param.owner = this;
    // Growth may move the records, so a qxShaderParam pointer obtained earlier must not be used
    // after this.
    m_params.push_back(param);
    return id;
}

void qxShaderParams::RemoveParam(int32_t id)
{
    const int32_t index = FindLocalParamIndex(id);
    if (index < 0)
        return;
    std::vector<RegistryEntry>& entries = GetRegistry().entries;
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [id](const RegistryEntry& e) { return e.id == id; });
    if (entry != entries.end() && --entry->count <= 0)
        entries.erase(entry);
    // Later records move down one place, so an index kept from before must be checked against the
    // id.
    m_params.erase(m_params.begin() + index);
}

int32_t qxShaderParams::FindLocalParamIndex(int32_t id) const
{
    for (size_t i = 0; i < m_params.size(); ++i)
    {
        if (m_params[i].id == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

qxShaderParam* qxShaderParams::FindParamInChain(int32_t id)
{
    if (id < 0)
        return nullptr;
    for (qxShaderParams* block = this; block != nullptr; block = block->m_parent)
    {
        const int32_t index = block->FindLocalParamIndex(id);
        if (index >= 0)
            return &block->m_params[static_cast<size_t>(index)];
    }
    return nullptr;
}

qxShaderParam* qxShaderParams::FindSettableParam(int32_t id, qxShaderParams* start)
{
    if (id < 0)
        return nullptr;
    for (qxShaderParams* block = start; block != nullptr; block = block->m_parent)
    {
        const int32_t index = block->FindLocalParamIndex(id);
        // Continuing moves on to the parent, as it does for a skipped local parameter, so a
        // settable one further up can still be found.
        if (index < 0)
            continue;
        qxShaderParam& param = block->m_params[static_cast<size_t>(index)];
        // A local parameter belongs to its block alone: a child cannot set it through the chain.
        if (block != start && (param.flags & qxParamLocal) != 0)
            continue;
        return &param;
    }
    return nullptr;
}

qxShaderParam* qxShaderParams::FindSettable(int32_t id, uint32_t typeBits)
{
    qxShaderParam* const param = FindSettableParam(id, this);
    if (param != nullptr)
    {
        // Only the low 30 bits change, which keeps the local and created flags: 0x80000040 set as
        // a float becomes 0x80000004.
        param->flags = (param->flags & ~qxParamTypeMask) | (typeBits & qxParamTypeMask);
        // The count rises even when the new value equals the old one.
        ++param->changeCount;
    }
    return param;
}

void qxShaderParams::SetParam(int32_t id, const void* pointer, uint32_t typeBits)
{
    // An id found nowhere in the chain is ignored without a report.
    if (qxShaderParam* const param = FindSettable(id, typeBits))
        param->value.pointer = pointer;
}

void qxShaderParams::SetMatrix(int32_t id, const qxMatrix* matrix)
{
    // Only the address is stored. Changing the matrix in place does not raise the change count, so
    // it must be set again for the change to be noticed.
    if (qxShaderParam* const param = FindSettable(id, qxParamMatrix))
        param->value.pointer = matrix;
}

void qxShaderParams::SetTexture(int32_t id, qxTexture* texture)
{
    if (qxShaderParam* const param = FindSettable(id, qxParamTexture))
        param->value.pointer = texture;
}

void qxShaderParams::SetFloat(int32_t id, float value)
{
    // The number shares its storage with the pointer, so the type bits set just before tell which
    // member is live.
    if (qxShaderParam* const param = FindSettable(id, qxParamFloat))
        param->value.number = value;
}
