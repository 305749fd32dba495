// A folder of its own for a test or a fuzz target whose reader or writer takes a path rather than bytes: made
// under /dev/shm when it can be written (no disk traffic per fuzz run), else in the temporary folder, and
// removed with what it holds when the object goes. Two runs at once on one machine never share a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class qxScratchFolder
{
  public:
    qxScratchFolder()
    {
        const std::filesystem::path base =
            access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        std::string pattern = (base / "morvane-scratch-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~qxScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    qxScratchFolder(const qxScratchFolder&) = delete;
    qxScratchFolder& operator=(const qxScratchFolder&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& Path() const { return m_path; }

    // Writes the bytes as the file `name` in the folder; false when it cannot be written.
    bool Write(const std::string& name, const uint8_t* data, size_t size) const
    {
        if (m_path.empty())
            return false;
        std::FILE* const file = std::fopen((m_path / name).c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }

  private:
    std::filesystem::path m_path;
};
