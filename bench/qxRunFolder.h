// A folder of the run's own under the temporary folder, current while it lives and removed with its contents
// at the end: benchmarks run side by side (or two runs of the same one) never share a game folder, so one
// never reads what another is writing or removing.
#pragma once

#include "base/qxFileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class qxRunFolder
{
  public:
    // The folder's name starts with the prefix; a folder that cannot be made leaves IsMade false and the
    // current folder as it was.
    explicit qxRunFolder(const std::string& prefix) : m_previous(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        m_path = pattern;
        std::filesystem::current_path(m_path);
    }
    ~qxRunFolder()
    {
        RemoveAllFileSources();
        std::filesystem::current_path(m_previous);
        if (!m_path.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    qxRunFolder(const qxRunFolder&) = delete;
    qxRunFolder& operator=(const qxRunFolder&) = delete;

    bool IsMade() const { return !m_path.empty(); }
    const std::filesystem::path& GetPath() const { return m_path; }

  private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};
