// qxDiskSource: the game folder on disk (the current directory). Names are engine paths, resolved without
// regard to letter case; names that would leave the folder are refused with a log line.
#pragma once

#include "base/qxFileSource.h"

class qxDiskSource : public qxFileSource
{
  public:
    // A regular file that opens for reading (folders do not count).
    bool Exists(const qxString& name) override;
    // Answers without creating or truncating anything.
    bool IsWritable(const qxString& name) override;
    std::unique_ptr<qxStream> Open(const qxString& name) override;
    // Lists the folder of the pattern with Windows wildcard rules, folders included, in the letter case of
    // the disk. With withDirectory the names keep the pattern's folder as written.
    bool List(std::vector<qxString>& out, const qxString& pattern, bool withDirectory, bool sorted) override;
};
