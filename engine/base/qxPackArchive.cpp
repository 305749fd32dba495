// The pack's file and its central directory. Every record is read field by field from bytes already in memory,
// and every length is checked against the bytes that hold it before it is used.
#include "base/qxPackArchive.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;

constexpr int64_t kEndSize = 22;
constexpr int64_t kZip64LocatorSize = 20;
constexpr int64_t kZip64EndSize = 56;
constexpr int64_t kCentralSize = 46;
// The end record is followed by a comment of at most this many bytes.
constexpr int64_t kMaxComment = 0xFFFF;

constexpr uint16_t kZip64ExtraId = 0x0001;
// A 32-bit size or offset with this value is in the zip64 extra field instead.
constexpr uint32_t kInZip64 = 0xFFFFFFFF;

// What the end records say about the central directory.
struct DirectoryExtent
{
    uint64_t entryCount;
    uint64_t size;
    uint64_t offset;         // from the start of the archive
    uint64_t recordPosition; // of the end record that gave these, from the start of the file
};

// A directory on one disk only: split archives are not read.
bool IsSingleDisk(uint64_t disk, uint64_t directoryDisk, uint64_t entriesOnDisk, uint64_t entries)
{
    return disk == 0 && directoryDisk == 0 && entriesOnDisk == entries;
}

// The values of a central header's zip64 extra field replace those of its fields that hold the marker, in the
// order size, compressed size, offset. A field too short for what it should hold is left alone: the entry then
// keeps a marker value, which no readable entry has.
void ReadZip64Extra(const uint8_t* extra, uint16_t length, qxPackEntry& entry, uint64_t& offset)
{
    size_t at = 0;
    while (at + 4 <= length)
    {
        const uint16_t id = PackField16(extra + at);
        const uint16_t size = PackField16(extra + at + 2);
        at += 4;
        if (at + size > length)
            return;
        if (id == kZip64ExtraId)
        {
            const uint8_t* field = extra + at;
            const uint8_t* const end = field + size;
            for (uint64_t* value : {&entry.size, &entry.compressedSize, &offset})
            {
                if (*value != kInZip64)
                    continue;
                if (end - field < 8)
                    return;
                *value = PackField64(field);
                field += 8;
            }
            return;
        }
        at += size;
    }
}

} // namespace

std::shared_ptr<const qxPackArchive> qxPackArchive::Open(const std::string& osPath)
{
    const int descriptor = open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(descriptor);
        return nullptr;
    }
    return std::shared_ptr<const qxPackArchive>(new qxPackArchive(descriptor, static_cast<uint64_t>(info.st_size)));
}

qxPackArchive::~qxPackArchive()
{
    close(m_descriptor);
}

int64_t qxPackArchive::ReadAt(void* buffer, int64_t count, uint64_t offset) const
{
    if (count <= 0 || offset >= m_fileSize)
        return 0;
    count = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(count), m_fileSize - offset));
    auto* const out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count)
    {
        const ssize_t got = pread(m_descriptor, out + done, static_cast<size_t>(count - done),
                                  static_cast<off_t>(offset + static_cast<uint64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break; // the file shrank since it was opened
        done += got;
    }
    return done;
}

qxPackDirectoryResult qxPackArchive::ReadDirectory(std::vector<qxPackDirectoryEntry>& out) const
{
    // The end record is the last one in the file; only its comment may follow it.
    const int64_t tailSize = static_cast<int64_t>(std::min<uint64_t>(m_fileSize, kEndSize + kMaxComment));
    std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
    const uint64_t tailStart = m_fileSize - static_cast<uint64_t>(tailSize);
    if (ReadAt(tail.data(), tailSize, tailStart) != tailSize)
        return qxPackDirectoryResult::NotAZipArchive;
    int64_t end = tailSize - 4;
    while (end >= 0 && PackField32(&tail[static_cast<size_t>(end)]) != kEndSignature)
        --end;
    if (end < 0 || end + kEndSize > tailSize)
        return qxPackDirectoryResult::NotAZipArchive;
    const uint8_t* const record = &tail[static_cast<size_t>(end)];
    DirectoryExtent extent{PackField16(record + 10), PackField32(record + 12), PackField32(record + 16),
                           tailStart + static_cast<uint64_t>(end)};
    if (!IsSingleDisk(PackField16(record + 4), PackField16(record + 6), PackField16(record + 8), extent.entryCount))
        return qxPackDirectoryResult::NotAZipArchive;

    // A zip64 locator just before the end record points at the zip64 end record, whose values then stand.
    uint8_t locator[kZip64LocatorSize];
    uint8_t zip64[kZip64EndSize];
    if (extent.recordPosition >= kZip64LocatorSize &&
        ReadAt(locator, kZip64LocatorSize, extent.recordPosition - kZip64LocatorSize) == kZip64LocatorSize &&
        PackField32(locator) == kZip64LocatorSignature && PackField32(locator + 4) == 0 &&
        PackField32(locator + 16) == 1 && ReadAt(zip64, kZip64EndSize, PackField64(locator + 8)) == kZip64EndSize &&
        PackField32(zip64) == kZip64EndSignature)
    {
        extent = {PackField64(zip64 + 32), PackField64(zip64 + 40), PackField64(zip64 + 48), PackField64(locator + 8)};
        if (!IsSingleDisk(PackField32(zip64 + 16), PackField32(zip64 + 20), PackField64(zip64 + 24), extent.entryCount))
            return qxPackDirectoryResult::NotAZipArchive;
    }
    // The directory ends where its end record begins, unless something was added after it; whatever comes
    // before the archive shifts every offset alike.
    if (extent.size > extent.recordPosition || extent.offset > extent.recordPosition - extent.size)
        return qxPackDirectoryResult::NotAZipArchive;
    const uint64_t directoryStart = extent.recordPosition - extent.size;
    const uint64_t archiveStart = directoryStart - extent.offset;

    if (extent.entryCount > extent.size / kCentralSize)
        return qxPackDirectoryResult::DamagedDirectory;
    std::vector<uint8_t> directory(static_cast<size_t>(extent.size));
    if (ReadAt(directory.data(), static_cast<int64_t>(extent.size), directoryStart) !=
        static_cast<int64_t>(extent.size))
        return qxPackDirectoryResult::DamagedDirectory;

    out.clear();
    out.reserve(static_cast<size_t>(extent.entryCount));
    size_t at = 0;
    for (uint64_t i = 0; i < extent.entryCount; ++i)
    {
        if (directory.size() - at < kCentralSize)
            return qxPackDirectoryResult::DamagedDirectory;
        const uint8_t* const header = &directory[at];
        const uint16_t nameLength = PackField16(header + 28);
        const uint16_t extraLength = PackField16(header + 30);
        const uint16_t commentLength = PackField16(header + 32);
        const size_t recordSize = kCentralSize + size_t{nameLength} + extraLength + commentLength;
        if (PackField32(header) != kCentralSignature || directory.size() - at < recordSize)
            return qxPackDirectoryResult::DamagedDirectory;
        qxPackDirectoryEntry& entry = out.emplace_back();
        entry.entry.flags = PackField16(header + 8);
        entry.entry.method = PackField16(header + 10);
        entry.entry.crc = PackField32(header + 16);
        entry.entry.compressedSize = PackField32(header + 20);
        entry.entry.size = PackField32(header + 24);
        entry.entry.nameLength = nameLength;
        uint64_t offset = PackField32(header + 42);
        ReadZip64Extra(header + kCentralSize + nameLength, extraLength, entry.entry, offset);
        // An offset past the file fails when the entry is opened, like any other damaged local header.
        entry.entry.headerOffset = offset <= m_fileSize - archiveStart ? archiveStart + offset : m_fileSize;
        entry.name.assign(reinterpret_cast<const char*>(header + kCentralSize), nameLength);
        at += recordSize;
    }
    return qxPackDirectoryResult::Read;
}
