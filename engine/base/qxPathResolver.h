// qxPathResolver: turns the engine's paths ('\' separators, any letter case, as the data writes them) into
// operating-system paths ('/' separators, UTF-8, the case the disk has), one component at a time.
//
// One resolver serves the whole program, the sound loader threads included, so it is safe to call from any
// thread. Each folder's listing is cached; a cached listing is trusted for a miss only when the folder has
// not changed since and was not changing while it was read (the same rule git uses for racy index entries),
// so a file written a moment ago is found while lookups of files that only the pack has cost no listing.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <unordered_map>

class qxPathResolver
{
  public:
    static qxPathResolver& Get();

    // Relative paths stay relative to the current directory; a leading separator makes the path absolute.
    // Empty and "." components are dropped, ".." is kept as it is. Each component that exists in some letter
    // case takes the disk's spelling (an exact match first); from the first one that does not exist the rest
    // is kept as written, so a writer can name a new file in an existing folder.
    std::string Resolve(const qxString& path);

  private:
    struct Listing
    {
        int64_t modified = 0;                  // folder modification time, ns
        int64_t scanned = 0;                   // wall-clock time the listing was read, ns
        std::map<qxString, std::string> names; // upper-cased name -> name on disk
    };
    struct FolderId
    {
        dev_t device;
        ino_t inode;
        bool operator==(const FolderId&) const = default;
    };
    struct FolderIdHash
    {
        size_t operator()(const FolderId& id) const { return std::hash<uint64_t>()(id.inode * 31 + id.device); }
    };

    // The disk's spelling of name inside folder, or empty when no entry matches.
    std::string FindInFolder(const std::string& folder, const std::string& name);

    std::mutex m_mutex;
    std::unordered_map<FolderId, Listing, FolderIdHash> m_listings;
};

// Paths named by data (resource and script names, patterns) must stay inside the game folder: no absolute
// path, no drive letter, no ".." component. Separators may be '\' or '/'.
bool IsInsideGameFolder(const qxString& path);
