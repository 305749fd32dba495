// Shared reading of fixed-function descriptions.
#include "render/qxFixedFunctionFile.h"

#include "base/qxFileSystem.h"
#include "base/qxStream.h"
#include "render/qxShaderKeywords.h"

#include <algorithm>

// Reads a description file into memory and matches the names in it by prefix, ignoring case.
std::vector<uint8_t> ReadFixedFunctionFile(const qxString& path)
{
    std::vector<uint8_t> bytes;
    const std::unique_ptr<qxStream> stream = OpenFile(path);
    const int32_t size = stream->GetSize();
    if (size > 0)
    {
        bytes.resize(static_cast<size_t>(size));
        // The second resize trims the buffer to what Read delivered; a negative result counts as
        // zero bytes.
        bytes.resize(static_cast<size_t>(std::max(stream->Read(bytes.data(), size), 0)));
    }
    return bytes;
}

bool ElementIs(const qxString& element, const char* keyword)
{
    return StartsWithNoCase(element, keyword);
}

bool AttributeIs(const qxString& attribute, const char* keyword)
{
    // The roles are swapped against ElementIs, and an empty name must be refused first because it
    // is a prefix of every keyword.
    return !attribute.IsEmpty() && StartsWithNoCase(qxString(keyword), NarrowString(attribute).c_str());
}
