// qxShaderKeywords: the keyword tables of material and fixed-function description files. Files carry the
// values of the Direct3D 9 enumerations (blend factors, comparisons, stencil and texture operations); the
// device translates them. A word outside a table reads as 0x7FFFFFFF.
#pragma once

#include "base/qxString.h"

#include <cstdint>

inline constexpr int32_t qxNoKeyword = 0x7FFFFFFF;

// Material files: whole words, letter case ignored.
int32_t ParseBlendKeyword(const qxString& value);
int32_t ParseCompareKeyword(const qxString& value);
int32_t ParseStencilKeyword(const qxString& value);
// "CCW" 3, "CW" 2, "None" 1; anything else gives `current`.
int32_t ParseCullKeyword(const qxString& value, int32_t current);

// Fixed-function descriptions: the value must begin with a whole keyword ("Modulate2xFoo" is Modulate2x).
int32_t ParseTextureOpKeyword(const qxString& value);
// An argument with its ".Alpha" (0x20) and ".Complement" (0x10) modifiers.
int32_t ParseTextureArgKeyword(const qxString& value);
int32_t ParseLightTypeKeyword(const qxString& value);
// The leading coordinate index with one generation flag (".CamSpaceNormal" 0x10000 ... ".SphereMap" 0x40000).
int32_t ParseTexCoordSource(const qxString& value);

// Whether a value is one the device can map: blend factors 1-15, comparisons 1-8, stencil operations 1-8.
bool IsBlendValue(int32_t value);
bool IsCompareValue(int32_t value);
bool IsStencilValue(int32_t value);

// Letter case ignored (ASCII letters only).
bool EqualsNoCase(const qxString& a, const char* b);
bool StartsWithNoCase(const qxString& text, const char* prefix);
bool ContainsNoCase(const qxString& text, const char* fragment);
