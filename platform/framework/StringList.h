// The framework's string list: an unsorted list that keeps entries in the order added.
#pragma once

#include "platform/framework/Types.h"

#include <string>
#include <vector>

namespace vcl {

class TStringList : public TObject {
public:
    void Add(const std::string& s) { FItems.push_back(s); }
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    const std::string& operator[](int index) const { return Strings(index); }
    // Every entry followed by a carriage return and a line feed.
    std::string Text() const;

private:
    std::vector<std::string> FItems;
};

} // namespace vcl
