// qxPackStream: reading one pack entry, with the damage checks minizip leaves to its caller.
#include "qxPackStream.h"

#include "qxLog.h"
#include "qxPackArchive.h"

#include <algorithm>
#include <cstdint>

namespace
{

// Bytes skipped per read when seeking forward.
constexpr int32_t kSkipChunk = 4096;

} // namespace

// The size starts at -1 and is set only after the entry is open, so every early return leaves a
// stream its creator can recognise as failed. The destructor closes whatever was opened by then.
qxPackStream::qxPackStream(const qxString& name, const std::string& packPath, const unz64_file_pos& position)
    : qxStream(name, -1)
{
    m_zip = OpenPackArchive(packPath);
    if (m_zip == nullptr || unzGoToFilePos64(m_zip, &position) != UNZ_OK)
        return;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > static_cast<ZPOS64_T>(INT32_MAX))
        return;
    if (unzOpenCurrentFile(m_zip) != UNZ_OK)
        return;
    m_entryOpen = true;
    m_size = static_cast<int32_t>(info.uncompressed_size);
}

qxPackStream::~qxPackStream()
{
    if (m_zip == nullptr)
        return;
    if (m_entryOpen)
        unzCloseCurrentFile(m_zip);
    unzClose(m_zip);
}

void qxPackStream::ReportDamage(const char* what)
{
    // Marks the stream failed on each report, while m_damaged limits the log to one line, even
    // when a seek back meets the same damage again.
    MarkFailed();
    if (m_damaged)
        return;
    m_damaged = true;
    LogPrint("qxPackStream: ^1%s^7 is damaged in the pack (%s)", m_name, what);
}

bool qxPackStream::Restart()
{
    // unzOpenCurrentFile closes the entry first when it is open.
    m_entryOpen = unzOpenCurrentFile(m_zip) == UNZ_OK;
    m_position = 0;
    return m_entryOpen;
}

int32_t qxPackStream::Read(void* buffer, int32_t count)
{
    if (!m_entryOpen || count <= 0)
        return 0;
    // Never asks for more than is left: at position 90 of 100, a count of 64 becomes 10.
    const int got = unzReadCurrentFile(m_zip, buffer, static_cast<unsigned>(std::min(count, m_size - m_position)));
    if (got < 0)
    {
        ReportDamage("its data cannot be unpacked");
        unzCloseCurrentFile(m_zip);
        m_entryOpen = false;
        return 0;
    }
    m_position += got;
    // No bytes while some are still due means the data stops before the recorded size.
    if (got == 0 && m_position < m_size)
    {
        ReportDamage("its data ends early");
        unzCloseCurrentFile(m_zip);
        m_entryOpen = false;
    }
    else if (m_position == m_size)
    {
        // minizip checks the CRC only when the entry is closed after all of it was read.
        const int closed = unzCloseCurrentFile(m_zip);
        m_entryOpen = false;
        if (closed == UNZ_CRCERROR)
            ReportDamage("its checksum does not match");
    }
    return got;
}

void qxPackStream::Seek(int32_t offset, int32_t origin)
{
    if (m_zip == nullptr || m_size < 0)
        return;
    // Origin 1 counts from the current position, 2 from the end, anything else from the start. The
    // sum is made in 64 bits so it cannot overflow before the clamp.
    const int64_t base = origin == 1 ? m_position : origin == 2 ? m_size : 0;
    const int32_t target = static_cast<int32_t>(std::clamp<int64_t>(base + offset, 0, m_size));
    if (target == m_position)
        return;
    // Going back from 500 to 200 reopens the entry at 0 and then reads 200 bytes into scratch.
    // This also works after the last byte was read and the entry closed.
    if (target < m_position && !Restart())
        return;
    uint8_t scratch[kSkipChunk];
    while (m_position < target)
    {
        // Read gives 0 on damaged data; without the break the loop would never end.
        if (Read(scratch, std::min(kSkipChunk, target - m_position)) == 0)
            break;
    }
}
