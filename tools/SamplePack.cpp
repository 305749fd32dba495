// The sample pack "Data.QXP", and the zip writer it is made with.
#include "tools/SampleBuilder.h"

#include <minizip/zip.h>

bool WriteZip(const std::string& osPath, const std::vector<SampleZipEntry>& entries)
{
    const zipFile zip = zipOpen64(osPath.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return false;
    bool ok = true;
    for (const SampleZipEntry& entry : entries)
    {
        zip_fileinfo info{};
        const int method = entry.deflate ? Z_DEFLATED : 0;
        ok = ok && zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                         Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        if (ok && !entry.bytes.empty())
            ok = zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool WriteSamplePack()
{
    // The entries use the zip convention's '/' and the data's mixed case. Because the game folder has loose
    // language files, the listing of "Misc\*.QXL" shows only those; the pack's German appears when the
    // loose ones are gone, and its English edition whenever the loose English is missing.
    const std::vector<SampleZipEntry> entries = {
        {"Misc/", {}, false},
        {"Misc/English.QXL", SampleEnglishLanguage(1), true},
        {"Misc/German.QXL", SampleGermanLanguage(), false},
    };
    return WriteZip("Data.QXP", entries);
}
