// qxXmlReader: Expat with a decoder for the Windows code page that older data files declare.
#include "render/qxXmlReader.h"

#include <expat.h>

#include <cstring>

namespace
{

struct ParseState
{
    const qxXmlReader::StartElement* onStart;
};

void OnStartElement(void* user, const XML_Char* name, const XML_Char** attributes)
{
    const auto* const state = static_cast<const ParseState*>(user);
    qxXmlAttributes list;
    for (int32_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
        list.emplace_back(FromUtf8(attributes[i]), FromUtf8(attributes[i + 1]));
    (*state->onStart)(FromUtf8(name), list);
}

void OnEndElement(void*, const XML_Char*)
{
}

// Expat knows UTF-8, UTF-16, ISO-8859-1 and US-ASCII; windows-1252 is decoded byte by byte through the
// engine's own code-page table.
int OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    if (strcasecmp(name, "windows-1252") != 0 && strcasecmp(name, "cp1252") != 0)
        return XML_STATUS_ERROR;
    for (int32_t byte = 0; byte < 256; ++byte)
    {
        const char text = static_cast<char>(byte);
        const qxString wide = WidenString(&text, 1);
        info->map[byte] = wide.Length() == 1 ? wide[0] : '?';
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

} // namespace

bool qxXmlReader::Parse(const uint8_t* bytes, int32_t length, const StartElement& onStart)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr)
        return false;
    ParseState state{&onStart};
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, OnStartElement, OnEndElement);
    XML_SetUnknownEncodingHandler(parser, OnUnknownEncoding, nullptr);
    const bool ok =
        XML_Parse(parser, reinterpret_cast<const char*>(bytes), length < 0 ? 0 : length, 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}
