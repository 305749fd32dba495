// File-name wildcards with the rules the data's patterns were written for (the Windows directory search):
// letter case is ignored, '*' matches any run of characters, '?' exactly one, "*.*" matches every name (with
// or without an extension) and a pattern ending in '.' matches only names without an extension ("*." lists
// folders and extension-less files).
#pragma once

#include "base/qxString.h"

bool MatchFileWildcard(const qxString& pattern, const qxString& name);
