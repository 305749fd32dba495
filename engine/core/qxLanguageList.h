// qxLanguageList: the engine's languages: the language files of the game folder ("Misc\*.QXL"), the table
// of texts and the current-language record over it.
#pragma once

#include "core/qxLanguage.h"

#include <vector>

class qxLanguageList
{
  public:
    qxLanguageList() = default;

    qxLanguageList(const qxLanguageList&) = delete;
    qxLanguageList& operator=(const qxLanguageList&) = delete;

    // Lists the language files through the file sources, sorted, each kept as "Misc\<file name>".
    void Scan();
    const std::vector<qxString>& GetFiles() const { return m_files; }

    // Loads the file at index; an index outside the list does nothing. Loading a different file than the one
    // in use starts from an empty table, so its texts (and the undefined-key texts of the previous language)
    // do not linger; a file that fails to load leaves the current language as it was. Logs
    // "ENGINE: Language = <file>" at level 3.
    bool Load(int32_t index);
    // Loads the file whose name without folder and extension equals the given name, letter case ignored
    // ("English" finds "Misc\English.QXL"); true when one does. When none does, the first file is loaded
    // unless a language is already in use.
    bool Select(const qxString& name);
    int32_t GetCurrentIndex() const { return m_current; }

    qxLanguage& GetLanguage() { return m_language; }
    const qxString& GetText(int32_t key) { return m_language.GetText(key); }

  private:
    std::vector<qxString> m_files;
    qxLanguageTable m_table;
    qxLanguage m_language;
    int32_t m_current = -1;
};
