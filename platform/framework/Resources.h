// The program's resources. A look folder (the conference's look, on the disc) may hold
// a file of the same path as an embedded resource: that file is used instead, when it
// can be. One that cannot gives way to the embedded resource and is reported.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class Backend;

// A look's file larger than this is refused unread; a text line longer than this is a
// fault of the file that holds it.
constexpr std::uint64_t MaxLookFileSize = 16 * 1024 * 1024;
constexpr std::size_t MaxTextLine = 4096;

class TResources {
public:
    // embedded reads the program's own resource of that path, throwing when it cannot.
    explicit TResources(std::function<std::string(const std::string& path)> embedded) : FEmbedded(std::move(embedded))
    {
    }
    explicit TResources(Backend& backend);

    // A folder that does not exist counts as none; empty: none.
    void SetLookFolder(const std::string& folder);
    const std::string& LookFolder() const { return FLookFolder; }

    // The resource as decode makes it from the bytes: from the look folder's copy when
    // decode accepts it (does not throw), else from the embedded one. An embedded
    // resource that is missing or that decode refuses throws, as the program's own fault.
    // fromLook, when given, tells which one it was.
    template <class T>
    T Load(const std::string& path, const std::function<T(const std::string& bytes)>& decode,
           bool* fromLook = nullptr)
    {
        return Load(path, decode, decode, fromLook);
    }
    // The same, the look folder's copy made by decodeLook and the embedded one by
    // decodeEmbedded.
    template <class T>
    T Load(const std::string& path, const std::function<T(const std::string& bytes)>& decodeLook,
           const std::function<T(const std::string& bytes)>& decodeEmbedded, bool* fromLook = nullptr)
    {
        std::string copy;
        if (fromLook != nullptr)
            *fromLook = false;
        if (ReadLookCopy(path, copy)) {
            try {
                T decoded = decodeLook(copy);
                if (fromLook != nullptr)
                    *fromLook = true;
                return decoded;
            } catch (const std::exception& e) {
                Refuse(path, e.what());
            }
        }
        return decodeEmbedded(Embedded(path));
    }
    std::string Load(const std::string& path);
    // A copy from the look that the caller found it cannot use after all: reported as
    // Load reports one.
    void Refuse(const std::string& path, const std::string& why);

    // Called at the first file refused, with that file's path in the look folder and why.
    // Later refusals are only kept in Refused().
    void SetOnRefused(std::function<void(const std::string& file, const std::string& why)> report)
    {
        FOnRefused = std::move(report);
    }
    const std::vector<std::string>& Refused() const { return FRefused; }

private:
    // Whether the look has a copy of path that may be read; one that lies outside the
    // look folder or is too large is refused here.
    bool ReadLookCopy(const std::string& path, std::string& copy);
    std::string Embedded(const std::string& path);

    std::function<std::string(const std::string&)> FEmbedded;
    std::string FLookFolder;
    std::vector<std::string> FRefused;
    std::function<void(const std::string&, const std::string&)> FOnRefused;
};

} // namespace vcl
