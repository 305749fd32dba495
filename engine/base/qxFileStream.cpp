// qxFileStream over stdio with 64-bit offsets.
#include "base/qxFileStream.h"

#include "base/qxLog.h"
#include "base/qxPathResolver.h"

#include <cstdint>
#include <sys/stat.h>

qxFileStream::qxFileStream(const qxString& name) : qxStream(name, -1)
{
    m_file = std::fopen(qxPathResolver::Get().Resolve(name).c_str(), "rb");
    if (m_file == nullptr)
        return;
    // stdio opens folders on Linux; Windows, which the data was made for, does not.
    struct stat info;
    const bool isFile = fstat(fileno(m_file), &info) == 0 && S_ISREG(info.st_mode);
    // The size is the offset of the end of the file. Every failure before that yields -1, so the
    // single range test below also turns away folders and failed seeks.
    const off_t size = isFile && fseeko(m_file, 0, SEEK_END) == 0 ? ftello(m_file) : -1;
    if (size < 0 || size > INT32_MAX)
    {
        if (size > INT32_MAX)
            LogPrint("qxFileStream: %s is too large to read", name);
        std::fclose(m_file);
        m_file = nullptr;
        return;
    }
    // Measuring left the position at the end; without this step the first Read would return 0
    // bytes.
    fseeko(m_file, 0, SEEK_SET);
    m_size = static_cast<int32_t>(size);
}

qxFileStream::~qxFileStream()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

void qxFileStream::Seek(int32_t offset, int32_t origin)
{
    if (m_file == nullptr)
        return;
    // Origin 1 counts from the current position and 2 from the end; any other value counts from
    // the start.
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    fseeko(m_file, offset, whence);
}

int32_t qxFileStream::Tell()
{
    return m_file != nullptr ? static_cast<int32_t>(ftello(m_file)) : 0;
}

int32_t qxFileStream::Read(void* buffer, int32_t count)
{
    if (m_file == nullptr || count <= 0)
        return 0;
    // With an element size of 1, fread returns bytes, so a read across the end reports the shorter
    // count it really got.
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), m_file));
}
