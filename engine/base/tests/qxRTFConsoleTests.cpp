// The RTF console: the conversion of message texts, and a document that stays valid RTF after every message
// (checked by parsing it here: groups balance, every control word is well formed, and the plain text read
// back is the messages').
#include "base/qxLog.h"
#include "base/qxRTFConsole.h"
#include "base/tests/qxTestFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Checks the RTF console at two levels. A table of message texts goes through ToRtf for exact
// output, then a live console is attached to a log hub and its file is read back whole after each
// message. ParseRtf turns that file into plain text, which must equal the text of the messages
// written so far. The test folder has to exist before the console is built, because the console
// opens its file by a relative name.
struct ConversionCase
{
    const char16_t* text;
    const char* rtf;
};

TEST(qxRTFConsole, ConvertsColourCodesAndEscapes)
{
    // The colour number is the unit after the caret minus '0', even when that unit is no digit:
    // 'a' gives 97 - 48 = 49 and a blank 32 - 48 = -16. Units above 127 are printed as signed
    // 16-bit numbers, so 0xFFE9 becomes 65513 - 65536 = -23.
    const ConversionCase cases[] = {
        {u"a ^1word^7 b", "a \\cf1 word\\cf7  b"},
        {u"^^", "^"},
        {u"x^^1", "x^1"},
        {u"trailing^", "trailing^"},
        {u"C:\\Game\\Misc", "C:\\\\Game\\\\Misc"},
        {u"{braces}", "\\{braces\\}"},
        {u"^a", "\\cf49 "},
        {u"^ ", "\\cf-16 "},
        {u"caf\u00E9 \u0161 \uFFE9", "caf\\u233? \\u353? \\u-23?"},
        {u"stops\0here", "stops"},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(qxRTFConsole::ToRtf(c.text), c.rtf) << ToUtf8(c.text);
}

// A small RTF reader: fails on unbalanced groups, malformed control words or bytes outside ASCII, and
// returns the document's text with "\par" as a line break, skipping the colour table.
struct RtfResult
{
    bool valid = false;
    std::string error;
    std::u16string text;
};

RtfResult ParseRtf(const std::string& rtf)
{
    RtfResult result;
    int depth = 0;
    int skipDepth = -1; // inside the colour table group
    bool closed = false;
    size_t i = 0;
    // Captures i by reference, so the message names the byte reached at the time of the call;
    // valid is still false in the result it returns.
    auto fail = [&](const std::string& why) {
        result.error = why + " at byte " + std::to_string(i);
        return result;
    };
    while (i < rtf.size())
    {
        const unsigned char c = static_cast<unsigned char>(rtf[i]);
        if (c > 0x7F)
            return fail("non-ASCII byte");
        if (closed && c != '\r' && c != '\n')
            return fail("text after the document's end");
        if (c == '{')
        {
            ++depth;
            ++i;
        }
        else if (c == '}')
        {
            // Must run before the decrement, since skipDepth holds the depth inside the group. In
            // the console's header the colour table opens at depth 2, and the brace met at depth 2
            // ends the skipping.
            if (depth == skipDepth)
                skipDepth = -1;
            if (--depth < 0)
                return fail("unbalanced '}'");
            closed = depth == 0;
            ++i;
        }
        else if (c == '\\')
        {
            ++i;
            if (i >= rtf.size())
                return fail("backslash at the end");
            if (!std::isalpha(static_cast<unsigned char>(rtf[i])))
            {
                if (rtf[i] != '\\' && rtf[i] != '{' && rtf[i] != '}')
                    return fail("unknown control symbol");
                if (skipDepth < 0)
                    result.text += static_cast<char16_t>(rtf[i]);
                ++i;
                continue;
            }
            std::string word;
            while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])))
                word += rtf[i++];
            std::string number;
            if (i < rtf.size() && rtf[i] == '-')
                number += rtf[i++];
            while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])))
                number += rtf[i++];
            if (number == "-")
                return fail("sign without digits");
            // One blank after a control word belongs to the word and is not text, so "\cf7  saved"
            // yields " saved" with a single blank.
            if (i < rtf.size() && rtf[i] == ' ')
                ++i;
            if (word == "colortbl")
                skipDepth = depth;
            else if (word == "par" && skipDepth < 0)
                result.text += u'\n';
            else if (word == "u" && skipDepth < 0)
            {
                if (number.empty() || i >= rtf.size())
                    return fail("\\u without a number");
                // Goes through int16_t to undo the signed form: -23 becomes the unit 0xFFE9 again.
                result.text += static_cast<char16_t>(static_cast<int16_t>(std::stoi(number)));
                ++i; // the fallback character
            }
        }
        else
        {
            // Raw line breaks in the file are only layout; a break in the text comes from "\par"
            // alone.
            if (skipDepth < 0 && c != '\r' && c != '\n')
                result.text += static_cast<char16_t>(c);
            ++i;
        }
    }
    // Empty input fails here too, because closed is set only by a brace that returns the depth to
    // 0.
    if (depth != 0 || !closed)
        return fail("document not closed");
    result.valid = true;
    return result;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(qxRTFConsole, DocumentStaysValidAfterEveryMessage)
{
    qxTestFolder folder;
    auto* console = new qxRTFConsole(u"Console.RTF");
    EXPECT_EQ(console->GetName(), qxString(u"qxEngine RTF console"));
    // The empty first entry of the table is colour 0, so "\cf1" is red and "\cf7" black. The last
    // brace already closes the document before any message arrives.
    const std::string header = "{\\rtf1\r\n{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;"
                               "\\red255\\green255\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
                               "\\red255\\green0\\blue255;\\red0\\green0\\blue0;}\r\n}\r\n";
    EXPECT_EQ(ReadAll(folder.Path() / "Console.RTF"), header);

    qxLog hub;
    hub.AddOutput(console);
    const std::pair<const char16_t*, const char16_t*> messages[] = {
        {u"ENGINE: ^1Shot^7 saved", u"ENGINE: Shot saved"},
        {u"Path C:\\Game {a} caf\u00E9", u"Path C:\\Game {a} caf\u00E9"},
        {u"trailing ^", u"trailing ^"},
    };
    std::u16string expected;
    for (const auto& [message, shown] : messages)
    {
        hub.Write(0, message);
        expected += std::u16string(shown) + u'\n';
        // Read while the console is still alive, so each message must have reached the file by the
        // time Write returns.
        const std::string rtf = ReadAll(folder.Path() / "Console.RTF");
        const RtfResult parsed = ParseRtf(rtf);
        ASSERT_TRUE(parsed.valid) << parsed.error << "\n" << rtf;
        EXPECT_EQ(parsed.text, expected);
    }
    const std::string rtf = ReadAll(folder.Path() / "Console.RTF");
    EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");
    // The header itself ends with two closing braces, the table's and the document's, so the
    // search starts beyond it. A closing brace left behind by an earlier message would show up
    // here.
    EXPECT_EQ(rtf.find("}\r\n}\r\n", header.size()), std::string::npos) << "exactly one closing brace at the end";
    EXPECT_NE(rtf.find("\\cf0 ENGINE: \\cf1 Shot\\cf7  saved\\par\r\n"), std::string::npos);
}

TEST(qxRTFConsole, UnwritableFileIsNamedOnStandardErrorAndDoesNotCrash)
{
    qxTestFolder folder;
    qxLog hub;
    // Capturing starts before the console is built, so that a complaint made by its constructor is
    // caught.
    testing::internal::CaptureStderr();
    hub.AddOutput(new qxRTFConsole(u"Missing Folder\\Console.RTF"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Missing Folder\\Console.RTF"), std::string::npos) << said;
    hub.Write(0, u"goes nowhere");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Missing Folder"));
}

} // namespace
