// The file system: the list of file sources and the operations everything that opens, tests or lists data
// files goes through. The list is filled at start-up (the game folder on disk first, then the pack, so a
// loose file overrides a packed one) and only read afterwards, so the operations take no lock.
#pragma once

#include "base/qxArray.h"
#include "base/qxFileSource.h"

#include <memory>
#include <string>
#include <vector>

// Adds a source after those already there.
void AddFileSource(std::unique_ptr<qxFileSource> source);
// Adds the two sources of a game folder: the disk over the current directory, then the pack "Data.QXP".
void MountGameFolder();
// Removes every source. The running program never does; tests start each case from an empty list.
void RemoveAllFileSources();

// The first source that opens the name wins; when none does, a qxNullStream of size -1. Never null.
std::unique_ptr<qxStream> OpenFile(const qxString& name);
// True when any source can read the name. SourceHasFile gives the same answers (through Exists).
bool FileExists(const qxString& name);
bool SourceHasFile(const qxString& name);
// The first source whose listing finds anything ends the search, so the names come from one source only.
bool ListFiles(std::vector<qxString>& out, const qxString& pattern, bool withDirectory, bool sorted);
// The bare names every source lists for the pattern, each once whatever its letter case (in the spelling of the
// first source that lists it, as OpenFile would find it), sorted with case ignored: a fixed order that does not
// depend on which source holds a name or how the disk orders its folder.
std::vector<qxString> ListFilesInEverySource(const qxString& pattern);
// ListFiles without folders, sorted, into an array the caller frees.
qxArray<qxString> ListFilesArray(const qxString& pattern);

// Makes a font file known to the platform's text rendering through the registrar the caller hands in.
// Without a registrar, and for a name that is not a loose file of the game folder, the answer is false. A
// file the registrar refuses (damaged, or no font) is named in one log line.
using qxFontRegistrar = bool (*)(const std::string& osPath);
bool RegisterFontFile(const qxString& name, qxFontRegistrar registrar);
