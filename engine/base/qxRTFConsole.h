// qxRTFConsole: the log output that keeps every message in an RTF document ("Console.RTF"), coloured as the
// console shows it. The file is a complete document after every message, so a crash loses nothing.
#pragma once

#include "base/qxFileWriter.h"
#include "base/qxLogOutput.h"

#include <memory>
#include <string>

class qxRTFConsole : public qxLogOutput
{
  public:
    // Creates the file from empty and writes the document's header with its colour table. A file that cannot
    // be created is named on standard error, since the log has no lasting output then.
    explicit qxRTFConsole(const qxString& fileName);

    void Write(int32_t level, const qxString& text) override;

    // A message's text as RTF: "^x" becomes the colour code "\cf" with x - 48 (so "^1" is colour 1, red),
    // "^^" one caret, a caret at the end stays; backslashes and braces are escaped and characters beyond
    // ASCII written as "\uN?", so any text keeps the document valid. Stops at a zero unit.
    static std::string ToRtf(const qxString& text);

  private:
    std::unique_ptr<qxFileWriter> m_writer;
};
