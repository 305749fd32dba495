// The car-type table and the search by name.
#include "vehicles/qxCarTypeTable.h"

#include "base/qxFileSystem.h"
#include "base/qxHash.h"
#include "base/qxRandom.h"

#include <algorithm>

int32_t HashCarTypeName(const qxString& name)
{
    if (name.IsEmpty())
        return 0;
    qxString upper = name;
    upper.ToUpper();
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(upper.Length()) * 2);
    for (int32_t i = 0; i < upper.Length(); ++i)
    {
        bytes.push_back(static_cast<uint8_t>(upper[i] & 0xFF));
        bytes.push_back(static_cast<uint8_t>(upper[i] >> 8));
    }
    return static_cast<int32_t>(HashBytes(0u, bytes.data(), bytes.size()));
}

void qxCarTypeTable::LoadCarTypes(bool dataOnly)
{
    if (!m_types.empty())
        return;
    std::vector<qxString> files;
    ListFiles(files, u"Vehicles\\*.QXC", false, true);
    // Without regard to case, so that machines whose copies of the files differ only in the case of the names
    // (a pack made on one system, loose files copied on another) list the types alike: the lobby and the
    // select screens exchange positions in this list. Names equal but for case keep their byte order.
    std::sort(files.begin(), files.end(), [](const qxString& left, const qxString& right) {
        qxString upperLeft = left;
        qxString upperRight = right;
        upperLeft.ToUpper();
        upperRight.ToUpper();
        if (upperLeft != upperRight)
            return upperLeft < upperRight;
        return left < right;
    });
    m_types.reserve(files.size());
    for (const qxString& file : files)
    {
        auto type = std::make_unique<qxCarType>();
        type->Load(file, dataOnly, m_services);
        m_types.push_back(std::move(type));
    }
}

int32_t qxCarTypeTable::FindCarTypeByHash(int32_t hash, bool randomIfMissing,
                                          const std::function<int32_t()>& random) const
{
    for (size_t i = 0; i < m_types.size(); ++i)
    {
        if (m_types[i]->nameHash == hash)
            return static_cast<int32_t>(i);
    }
    if (!randomIfMissing || m_types.empty())
        return -1;
    return random() % GetCount();
}

int32_t qxCarTypeTable::FindCarType(const qxString& name, bool randomIfMissing,
                                    const std::function<int32_t()>& random) const
{
    return FindCarTypeByHash(HashCarTypeName(name), randomIfMissing, random);
}

qxCarType* qxCarTypeTable::GetType(int32_t index) const
{
    return index >= 0 && index < GetCount() ? m_types[static_cast<size_t>(index)].get() : nullptr;
}

std::function<int32_t()> qxCarTypeTable::DefaultRandom()
{
    return &RandomInt15;
}
