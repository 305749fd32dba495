// Shared reading of fixed-function descriptions: the file's bytes and the prefix rules of their grammar.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <vector>

// The whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFixedFunctionFile(const qxString& path);
// An element counts as a keyword when its name begins with it; an attribute when the keyword begins with
// the attribute's name (so "Tex" stands for both "TexCoordSource" and "TexTransform").
bool ElementIs(const qxString& element, const char* keyword);
bool AttributeIs(const qxString& attribute, const char* keyword);
