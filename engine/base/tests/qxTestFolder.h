// A temporary game folder for tests: made empty and current for the test's scope, then removed with all it
// holds, the previous current directory restored and the file-source list emptied. The built sample folder
// entered the same way.
#pragma once

#include "base/qxFileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class qxTestFolder
{
  public:
    qxTestFolder() : m_previous(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvane-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create a temporary folder";
        m_path = pattern;
        std::filesystem::current_path(m_path);
        RemoveAllFileSources();
    }
    ~qxTestFolder()
    {
        RemoveAllFileSources();
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    qxTestFolder(const qxTestFolder&) = delete;
    qxTestFolder& operator=(const qxTestFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // Writes a file at a path relative to the folder ('/' separators, the case as given), making its folders.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        const std::filesystem::path path = m_path / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Write(const std::string& relative, const std::string& text) const
    {
        Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void Remove(const std::string& relative) const { std::filesystem::remove(m_path / relative); }

  private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

// The sample folder the build made (MORVANE_SAMPLE_DIR, set by CTest) as the current folder and the only file
// source for the scope; the previous folder comes back and the file-source list is emptied on leaving.
class qxSampleFolder
{
  public:
    qxSampleFolder() : m_previous(std::filesystem::current_path())
    {
        const char* const folder = std::getenv("MORVANE_SAMPLE_DIR");
        if (folder == nullptr)
            ADD_FAILURE() << "run through CTest, which builds the sample folder first";
        else
            std::filesystem::current_path(folder);
        RemoveAllFileSources();
        MountGameFolder();
    }
    ~qxSampleFolder()
    {
        RemoveAllFileSources();
        std::filesystem::current_path(m_previous);
    }
    qxSampleFolder(const qxSampleFolder&) = delete;
    qxSampleFolder& operator=(const qxSampleFolder&) = delete;

    static bool IsSet() { return std::getenv("MORVANE_SAMPLE_DIR") != nullptr; }

  private:
    std::filesystem::path m_previous;
};

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
