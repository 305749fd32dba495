// Saving a developer file whole or not at all: the bytes go to a temporary file beside the target, which is
// then renamed over it, so a full disk or a crash never leaves half a lighting or camera file for the next
// start to read. Paths are the engine's ('\' separators, any letter case).
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <string>
#include <vector>

// A path that stays inside the game folder: not empty, relative, no drive, no ".." component. Folder names
// that come from scripts or the console pass through here before anything is written under them.
bool IsPlainRelativePath(const qxString& path);
// One name inside a folder: not empty, no separator or drive, not "." or "..". Names of files that are put
// together from a record's name (a car type's) pass through here.
bool IsPlainFileName(const qxString& name);

// Writes the file, creating missing folders on the way, and logs where it went. The disk path written, or
// empty (with a log line naming the file and the reason) when the path is not plain or the disk refused.
std::string SaveFileAtomically(const qxString& path, const std::vector<uint8_t>& bytes);
