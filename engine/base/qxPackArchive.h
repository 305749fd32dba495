// qxPackArchive: the zip pack's file, opened once when the pack is mounted and shared by the pack source and
// every stream it hands out, and the reading of its central directory. Streams read with positioned reads, so
// streams on different loader threads share no file position and need no lock; the directory is read once
// instead of once per stream (searching for the end record again for every file made loading many small files
// slow).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where an entry's bytes are and what they must give, as the central directory records it.
struct qxPackEntry
{
    uint64_t headerOffset = 0; // of the local header, from the start of the file
    uint64_t compressedSize = 0;
    uint64_t size = 0; // unpacked
    uint32_t crc = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t nameLength = 0; // the local header must give the same
};

struct qxPackDirectoryEntry
{
    qxPackEntry entry;
    std::string name; // the bytes as stored; their encoding depends on the entry's flags
};

enum class qxPackDirectoryResult
{
    Read,
    NotAZipArchive,  // no end record, or one that cannot describe this file (split archives are refused too)
    DamagedDirectory // the end record is sound but the directory it points at is not
};

// The little-endian fields of zip records, read from bytes already in memory.
inline uint16_t PackField16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t PackField32(const uint8_t* p)
{
    return static_cast<uint32_t>(PackField16(p)) | static_cast<uint32_t>(PackField16(p + 2)) << 16;
}

inline uint64_t PackField64(const uint8_t* p)
{
    return static_cast<uint64_t>(PackField32(p)) | static_cast<uint64_t>(PackField32(p + 4)) << 32;
}

class qxPackArchive
{
  public:
    // Null when the file cannot be opened for reading.
    static std::shared_ptr<const qxPackArchive> Open(const std::string& osPath);
    ~qxPackArchive();

    qxPackArchive(const qxPackArchive&) = delete;
    qxPackArchive& operator=(const qxPackArchive&) = delete;

    uint64_t GetFileSize() const { return m_fileSize; }

    // Reads up to count bytes at an offset from the start of the file; fewer only at the end of the file, -1
    // on a read error. Safe to call from several threads at once.
    int64_t ReadAt(void* buffer, int64_t count, uint64_t offset) const;

    // Every entry the central directory lists, in its order. Offsets in the directory count from the start
    // of the archive, which need not be the start of the file (a program stub may come first); the entries
    // come back with offsets from the start of the file. Zip64 records are read.
    qxPackDirectoryResult ReadDirectory(std::vector<qxPackDirectoryEntry>& out) const;

  private:
    qxPackArchive(int descriptor, uint64_t fileSize) : m_descriptor(descriptor), m_fileSize(fileSize) {}

    const int m_descriptor;
    const uint64_t m_fileSize;
};
