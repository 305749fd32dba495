// qxPackSource: the zip pack ("Data.QXP"). Entry names are matched with letter case ignored and '/' taken as
// '\'; the pack is opened and its directory read once, when it is mounted, and every stream it hands out reads
// its entry from there. Open may be called from several threads at once.
#pragma once

#include "base/qxFileSource.h"
#include "base/qxPackArchive.h"

#include <cstdint>
#include <map>
#include <string>

class qxPackSource : public qxFileSource
{
  public:
    // The pack's location is fixed now, as an absolute path, so later changes of the current directory (the
    // editor's file dialogs make them) do not lose the packed files. A missing pack is silent and gives an
    // empty source; a damaged one gives one log line and an empty source, and the loose files work on.
    explicit qxPackSource(const qxString& packName);

    bool Exists(const qxString& name) override;
    bool IsWritable(const qxString&) override { return false; }
    std::unique_ptr<qxStream> Open(const qxString& name) override;
    // The pattern's folder must equal the entry's; name and extension parts match with '?' for any
    // character and '*' ending the part, and a pattern part that runs out matches, so an extension pattern
    // "QX" also takes "QXL". Names come upper-cased, in name order (sorted or not).
    bool List(std::vector<qxString>& out, const qxString& pattern, bool withDirectory, bool sorted) override;

    int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.size()); }
    // Every indexed name (normalised), in name order.
    std::vector<qxString> GetEntryNames() const;

  private:
    qxString m_packName;
    std::string m_path; // absolute, UTF-8
    // Null when the pack is missing or damaged. Streams share it, so it outlives the source while they are open.
    std::shared_ptr<const qxPackArchive> m_archive;
    std::map<qxString, qxPackEntry> m_entries;
};

// An entry name as the index keeps it: '/' folded to '\', upper-cased, one trailing '\' removed.
qxString NormalisePackName(const qxString& name);
