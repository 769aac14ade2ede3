#include "support/FindFile.h"

#include "platform/os/Files.h"
#include "platform/os/Os.h"

#include <array>
#include <vector>

namespace {

// The number each attribute kind adds to the enumeration's attribute value.
constexpr std::array<std::uint32_t, 7> AttrNumbers = {
    os::FILE_ATTRIBUTE_READONLY, os::FILE_ATTRIBUTE_HIDDEN,    os::FILE_ATTRIBUTE_SYSTEM,
    os::FILE_ATTRIBUTE_VOLUME_LABEL, os::FILE_ATTRIBUTE_DIRECTORY, os::FILE_ATTRIBUTE_ARCHIVE,
    63,
};

// Any set holding ffaAnyFile lets every entry through.
std::uint32_t AttrValue(TFileAttr attr)
{
    if (attr.Contains(ffaAnyFile))
        return AttrNumbers[ffaAnyFile];
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < AttrNumbers.size(); ++k) {
        if (attr.Contains(static_cast<TFileAttrKind>(k)))
            value += AttrNumbers[k];
    }
    return value;
}

std::string WithTrailingDelim(const std::string& path)
{
    return !path.empty() && path.back() == os::PathDelim ? path : path + os::PathDelim;
}

} // namespace

TFindFile::TFindFile(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FFileList(std::make_unique<vcl::TStringList>())
{
    const std::string current = os::GetCurrentDirectoryA();
    if (!current.empty())
        SetPath(WithTrailingDelim(current));
    FFileMask = "*.*";
    FFileAttr = {ffaAnyFile};
}

TFindFile::~TFindFile() = default;

void TFindFile::SetPath(const std::string& value)
{
    if (value == FPath || value.empty() || !os::DirectoryExists(value))
        return;
    FPath = WithTrailingDelim(value);
}

vcl::TStringList& TFindFile::Search(std::int32_t FindAll)
{
    FFileList->Clear();
    SearchFolder(FPath, FindAll);
    return *FFileList;
}

// One reading of the folder serves both phases: the file phase takes the entries that
// pass the mask and FileAttr, the folder phase the folders among the entries that
// pass "*.*" with the directory value, in the same order as two readings would.
void TFindFile::SearchFolder(const std::string& Folder, std::int32_t FindAll)
{
    const std::uint32_t attr = AttrValue(FFileAttr);
    bool stopped = false;
    std::vector<std::string> subfolders;
    os::ReadFolder(Folder, [&](const os::FindEntry& entry) {
        if (os::FindPasses(entry, FFileMask, attr)) {
            FFileList->Add(Folder + std::string(entry.Name));
            if (FindAll == 0) {
                stopped = true;
                return false;
            }
        }
        if (FInSubFolders && (entry.Attributes & os::FILE_ATTRIBUTE_DIRECTORY) != 0 && entry.Name != "." &&
            entry.Name != ".." && os::FindPasses(entry, "*.*", os::FILE_ATTRIBUTE_DIRECTORY))
            subfolders.emplace_back(entry.Name);
        return true;
    });
    if (stopped || !FInSubFolders)
        return;
    for (const std::string& name : subfolders)
        SearchFolder(Folder + name + os::PathDelim, FindAll);
}
