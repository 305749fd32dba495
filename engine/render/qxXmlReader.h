// qxXmlReader: the one Expat parse that material and fixed-function description files share. Both readers
// are flat: they see start elements only, in document order, with their attributes, and keep whatever was
// read before a syntax error.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

using qxXmlAttributes = std::vector<std::pair<qxString, qxString>>;

class qxXmlReader
{
  public:
    using StartElement = std::function<void(const qxString& element, const qxXmlAttributes& attributes)>;

    // Parses the bytes in one final call. Names and values arrive as UTF-16 (documents that declare
    // windows-1252 are decoded through that code page). False when the document has a syntax error; the
    // elements before the error have been handed over by then.
    static bool Parse(const uint8_t* bytes, int32_t length, const StartElement& onStart);
};
