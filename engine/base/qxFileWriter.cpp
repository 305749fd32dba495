// qxFileWriter over stdio with 64-bit offsets.
#include "base/qxFileWriter.h"

#include "base/qxLog.h"
#include "base/qxPathResolver.h"

#include <cstdint>

qxFileWriter::qxFileWriter(const qxString& name) : qxWriter(name)
{
    m_file = std::fopen(qxPathResolver::Get().Resolve(name).c_str(), "wb");
    if (m_file == nullptr)
        LogWarning("qxFileWriter: cannot create %s", name);
}

qxFileWriter::~qxFileWriter()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

int32_t qxFileWriter::Tell()
{
    if (m_file == nullptr)
        return 0;
    // Keeps the low 32 bits of the offset: 2^32 + 5 reads as 5, and offsets from 2^31 up to 2^32 -
    // 1 come out negative.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ftello(m_file))));
}

void qxFileWriter::Seek(int32_t position)
{
    if (m_file != nullptr)
        fseeko(m_file, position, SEEK_SET);
}

void qxFileWriter::Write(const void* data, int32_t size)
{
    // A negative size must stop here, since the cast to size_t would turn it into an enormous
    // count.
    if (m_file != nullptr && size > 0)
        std::fwrite(data, 1, static_cast<size_t>(size), m_file);
}

void qxFileWriter::Flush()
{
    if (m_file != nullptr)
        std::fflush(m_file);
}
