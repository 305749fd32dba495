// qxFileSource: one place data files come from (the game folder on disk, the zip pack). The program asks its
// sources in the order they were added through the operations of qxFileSystem.h, never a source directly.
#pragma once

#include "base/qxStream.h"

#include <memory>
#include <vector>

class qxFileSource
{
  public:
    virtual ~qxFileSource() = default;

    // Every source answers CanRead exactly as Exists.
    virtual bool CanRead(const qxString& name) { return Exists(name); }
    virtual bool Exists(const qxString& name) = 0;
    virtual bool IsWritable(const qxString& name) = 0;
    // Null when this source does not have the file (or it cannot be opened).
    virtual std::unique_ptr<qxStream> Open(const qxString& name) = 0;
    // Appends the names matching a pattern such as "Misc\*.QXL": with their folder when withDirectory is set,
    // otherwise the bare names. True when anything matched.
    virtual bool List(std::vector<qxString>& out, const qxString& pattern, bool withDirectory, bool sorted) = 0;
};
