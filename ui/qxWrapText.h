// WrapText: a text broken into lines narrower than a width, at blanks where it can and inside words where
// it must; every character is kept and every line makes progress.
#pragma once

#include "base/qxString.h"

#include <vector>

class qxFont;

std::vector<qxString> WrapText(const qxString& text, float width, qxFont* font);
