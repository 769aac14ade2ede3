// The file finder: searches a folder, and on request its whole tree, for the entries
// that match a file name pattern and an attribute filter.
#pragma once

#include "platform/framework/Component.h"
#include "platform/framework/StringList.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

enum TFileAttrKind : std::uint8_t {
    ffaReadOnly,
    ffaHidden,
    ffaSysFile,
    ffaVolumeID,
    ffaDirectory,
    ffaArchive,
    ffaAnyFile,
};

// A set of TFileAttrKind in one byte: bit n stands for the member of ordinal n.
class TFileAttr {
public:
    constexpr TFileAttr() = default;
    constexpr TFileAttr(std::initializer_list<TFileAttrKind> kinds)
    {
        for (TFileAttrKind k : kinds)
            FBits = static_cast<std::uint8_t>(FBits | (1u << k));
    }
    constexpr bool Contains(TFileAttrKind k) const { return (FBits & (1u << k)) != 0; }
    constexpr std::uint8_t Bits() const { return FBits; }
    bool operator==(const TFileAttr&) const = default;

private:
    std::uint8_t FBits = 0;
};

class TFindFile : public vcl::TComponent {
public:
    explicit TFindFile(vcl::TComponent* AOwner);
    ~TFindFile() override;

    TFileAttr FileAttr() const { return FFileAttr; }
    void SetFileAttr(TFileAttr value) { FFileAttr = value; }
    bool InSubFolders() const { return FInSubFolders; }
    void SetInSubFolders(bool value) { FInSubFolders = value; }
    const std::string& Path() const { return FPath; }
    // Ignores an empty value, the value already stored and a value that is not an
    // existing folder; otherwise stores it with a trailing delimiter.
    void SetPath(const std::string& value);
    const std::string& FileMask() const { return FFileMask; }
    void SetFileMask(const std::string& value) { FFileMask = value; }

    // Empties the list and fills it with the matches below Path, depth first. With
    // FindAll zero a folder's search ends at its first match, its subfolders unsearched.
    // The list is the finder's own, the same on every call.
    vcl::TStringList& Search(std::int32_t FindAll);

private:
    void SearchFolder(const std::string& Folder, std::int32_t FindAll);

    std::unique_ptr<vcl::TStringList> FFileList;
    bool FInSubFolders = false;
    TFileAttr FFileAttr;
    std::string FPath;
    std::string FFileMask;
};
