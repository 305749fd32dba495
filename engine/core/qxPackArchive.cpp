// minizip file functions over stdio for the pack.
#include "qxPackArchive.h"

#include <cstdio>

namespace
{

// Gives minizip read-only file callbacks over stdio and opens the pack with them. OpenFunc
// allocates a PackFile, which minizip passes back as the stream to the other callbacks until
// CloseFunc frees it. ReadFunc notes a short read there, and ErrorFunc reports it as an error even
// when ferror sees only an end of file. The flag is not cleared again, so the stream goes on
// reporting the error until it is closed.
struct PackFile
{
    std::FILE* file;
    bool shortRead;
};

voidpf ZCALLBACK OpenFunc(voidpf, const void* filename, int mode)
{
    // Only the read and write bits are compared, so a mode that asks for writing as well as
    // reading fails the open.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || filename == nullptr)
        return nullptr;
    std::FILE* const file = std::fopen(static_cast<const char*>(filename), "rb");
    return file != nullptr ? new PackFile{file, false} : nullptr;
}

uLong ZCALLBACK ReadFunc(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* const pack = static_cast<PackFile*>(stream);
    const size_t got = std::fread(buffer, 1, size, pack->file);
    if (got < size)
        pack->shortRead = true;
    return static_cast<uLong>(got);
}

uLong ZCALLBACK WriteFunc(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK TellFunc(voidpf, voidpf stream)
{
    const off_t at = ftello(static_cast<PackFile*>(stream)->file);
    return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long ZCALLBACK SeekFunc(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    // off_t is signed, so a larger offset would turn negative in the cast below.
    if (offset > static_cast<ZPOS64_T>(INT64_MAX))
        return -1;
    return fseeko(static_cast<PackFile*>(stream)->file, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int ZCALLBACK CloseFunc(voidpf, voidpf stream)
{
    auto* const pack = static_cast<PackFile*>(stream);
    const int result = std::fclose(pack->file);
    // Freed whatever fclose returned, since the stream cannot be used after it either way.
    delete pack;
    return result;
}

// minizip asks this only after a read came up short.
int ZCALLBACK ErrorFunc(voidpf, voidpf stream)
{
    auto* const pack = static_cast<PackFile*>(stream);
    return pack->shortRead || std::ferror(pack->file) ? 1 : 0;
}

} // namespace

unzFile OpenPackArchive(const std::string& osPath)
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenFunc;
    functions.zread_file = ReadFunc;
    functions.zwrite_file = WriteFunc;
    functions.ztell64_file = TellFunc;
    functions.zseek64_file = SeekFunc;
    functions.zclose_file = CloseFunc;
    functions.zerror_file = ErrorFunc;
    functions.opaque = nullptr;
    return unzOpen2_64(osPath.c_str(), &functions);
}
