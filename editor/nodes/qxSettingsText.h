// The text of a settings dialog's number fields: how a value is shown and how typed text is read back. Reading
// takes the whole text (blanks around it aside) or nothing, and ignores the process locale, so "1,5" is refused
// everywhere rather than read as 1 in one place and 1.5 in another.
#pragma once

#include "base/qxString.h"

#include <cstdint>

// Six significant digits, the shortest form ("2", "0.5", "1e+07").
qxString FormatFloatField(float value);
qxString FormatIntField(int32_t value);

// False, with the value untouched, for text that is not one number or does not fit the type.
bool ParseFloatField(const qxString& text, float& value);
bool ParseIntField(const qxString& text, int32_t& value);

// Whether every character of the text is ASCII.
bool IsAsciiText(const qxString& text);

// What the dialog says when a field's text is refused.
inline constexpr const char16_t* kFloatFieldMessage = u"Please enter a number.";
inline constexpr const char16_t* kIntFieldMessage = u"Please enter an integer.";
inline constexpr const char16_t* kAsciiFieldMessage = u"Please use only ASCII characters (no accents or symbols).";
