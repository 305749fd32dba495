// qxLanguageList: finding, choosing and switching language files.
#include "core/qxLanguageList.h"

#include "base/qxFileSystem.h"
#include "base/qxLog.h"

void qxLanguageList::Scan()
{
    m_files.clear();
    qxArray<qxString> names = ListFilesArray(u"Misc\\*.QXL");
    for (const qxString& name : names)
        m_files.push_back(qxString(u"Misc\\") + name);
    names.Free();
}

bool qxLanguageList::Load(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_files.size()))
        return false;
    const qxString& file = m_files[static_cast<size_t>(index)];
    // Reloading the file in use reads into the live table, where existing keys keep their texts,
    // so only missing keys are added.
    if (index == m_current)
    {
        if (!m_language.Load(file, m_table))
            return false;
    }
    else
    {
        // Another file is read into temporaries, so a failure returns before any member has
        // changed.
        qxLanguageTable fresh;
        qxLanguage loaded;
        if (!loaded.Load(file, fresh))
            return false;
        m_table.swap(fresh);
        m_language.Release();
        m_language.extraCharacters = std::move(loaded.extraCharacters);
        m_language.name = loaded.name;
        // The loaded record points at the local table, which ends with this block, so the pointer
        // is set to the member instead of copied.
        m_language.table = &m_table;
        m_current = index;
    }
    LogInfo("ENGINE: Language = %s", file);
    return true;
}

bool qxLanguageList::Select(const qxString& name)
{
    qxString wanted = name;
    wanted.ToUpper();
    for (size_t i = 0; i < m_files.size(); ++i)
    {
        qxString base = SplitPath(m_files[i]).name;
        if (base.ToUpper() == wanted)
            return Load(static_cast<int32_t>(i));
    }
    // True only until a first load succeeds. The result stays false even if this fallback loads,
    // since the wanted name was not found; with an empty list Load(0) does nothing.
    if (m_current < 0)
        Load(0);
    return false;
}
