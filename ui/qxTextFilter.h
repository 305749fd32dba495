// Character filters of the section-menu text inputs, and one-character removal.
#pragma once

#include "base/qxString.h"

#include <cstdint>

enum : int32_t
{
    qxFilterAny = 0,
    qxFilterDigits = 1,
    qxFilterLetters = 2,
    qxFilterAlphanumeric = 3,
};

// The text without the characters the filter does not allow (letters: see qxTextFilter.cpp).
qxString FilterText(const qxString& text, int32_t filter);
// Removes the character at the index; nothing outside the string.
void EraseCharAt(qxString& text, int32_t index);
