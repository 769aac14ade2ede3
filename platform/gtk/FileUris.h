// File URIs for the web views. WebKitGTK reads a file URI's path as UTF-8 and cannot load
// a file whose folder's name is not UTF-8 (a disc folder named in Latin-1, say): such a
// folder is reached through a name of this process's own, its open descriptor under
// /proc, and the addresses the pages report are given back with the folder's real path.
#pragma once

#include <map>
#include <string>

namespace platform {

class FileUris {
public:
    FileUris() = default;
    ~FileUris();
    FileUris(const FileUris&) = delete;
    FileUris& operator=(const FileUris&) = delete;

    // The URI to load for an absolute path; throws EFrameworkError when there is none.
    std::string ForPath(const std::string& path);
    // A reported address with the folder's real path in place of its /proc name.
    std::string Reported(const std::string& uri) const;

private:
    std::map<std::string, int> FFolders; // real folder (with its "/") -> descriptor
};

} // namespace platform
