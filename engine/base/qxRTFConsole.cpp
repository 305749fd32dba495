// qxRTFConsole: appends each message before the document's closing brace.
#include "base/qxRTFConsole.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{

// The closing "}\r\n" that each message writes over and puts back.
constexpr char kDocumentEnd[] = "}\r\n";
constexpr int32_t kDocumentEndLength = 3;

void WriteText(qxWriter& writer, const std::string& text)
{
    writer.Write(text.data(), static_cast<int32_t>(text.size()));
}

} // namespace

qxRTFConsole::qxRTFConsole(const qxString& fileName) : m_writer(std::make_unique<qxFileWriter>(fileName))
{
    m_name = u"qxEngine RTF console";
    if (!m_writer->IsOpen())
    {
        // Said outside the log: this file is the log's only lasting record, and a player who finds no
        // Console.RTF after a run should learn why.
        std::error_code ignored;
        const std::string folder = std::filesystem::current_path(ignored).string();
        std::fprintf(stderr, "qxRTFConsole: cannot write %s in %s; the log is not kept on disk\n",
                     ToUtf8(fileName).c_str(), folder.c_str());
    }
    // RTF colours 1 to 7 in the order of the caret codes: red, green, yellow, blue, cyan, magenta, black.
    static constexpr int32_t kColours[7][3] = {
        {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {0, 255, 255}, {255, 0, 255}, {0, 0, 0},
    };
    std::string header = "{\\rtf1\r\n{\\colortbl;";
    for (const auto& c : kColours)
    {
        char entry[48];
        std::snprintf(entry, sizeof entry, "\\red%d\\green%d\\blue%d;", c[0], c[1], c[2]);
        header += entry;
    }
    header += "}\r\n";
    header += kDocumentEnd;
    WriteText(*m_writer, header);
    m_writer->Flush();
}

void qxRTFConsole::Write(int32_t, const qxString& text)
{
    m_writer->Seek(m_writer->Tell() - kDocumentEndLength);
    WriteText(*m_writer, "\\cf0 " + ToRtf(text) + "\\par\r\n" + kDocumentEnd);
    m_writer->Flush();
}

std::string qxRTFConsole::ToRtf(const qxString& text)
{
    std::string out;
    const int32_t length = text.CStrLength();
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t unit = text[i];
        if (unit == u'^' && i + 1 < length)
        {
            const char16_t next = text[++i];
            if (next == u'^')
            {
                out += '^';
                continue;
            }
            out += "\\cf" + std::to_string(static_cast<int32_t>(next) - 48) + " ";
        }
        else if (unit == u'\\' || unit == u'{' || unit == u'}')
        {
            out += '\\';
            out += static_cast<char>(unit);
        }
        else if (unit > 0x7F)
        {
            // RTF takes the unit as a signed 16-bit number; '?' is what readers without Unicode show.
            out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
        }
        else
        {
            out += static_cast<char>(unit);
        }
    }
    return out;
}
