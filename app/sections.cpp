#include "app/sections.h"

#include "platform/framework/Layout.h"
#include "platform/framework/SysUtils.h"
#include "platform/os/Os.h"

#include <algorithm>

namespace {

std::string At(const std::string& source, int line)
{
    return source + " line " + std::to_string(line) + ": ";
}

// "html" and the page's folders joined with the platform's delimiter.
std::string PagePath(std::string page)
{
    // Tables write '/' on every platform; a page "a/b.htm" becomes "html", "a" and "b.htm" joined
    // by the local delimiter.
    std::replace(page.begin(), page.end(), '/', os::PathDelim);
    return std::string("html") + os::PathDelim + page;
}

TSection ReadSection(const vcl::LayoutObject& object, const std::string& source)
{
    if (object.className != "TSection")
        throw vcl::EFrameworkError(At(source, object.line) + object.name + " is a " + object.className +
                                   ", not a TSection");
    if (!object.children.empty())
        throw vcl::EFrameworkError(At(source, object.line) + "the section " + object.name +
                                   " cannot hold other objects");
    TSection section{object.name, "", false};
    for (const auto& [name, value] : object.properties) {
        if (name == "Page") {
            if (value.AsString(name).empty())
                throw vcl::EFrameworkError(value.Where(name) + "is empty");
            section.Page = PagePath(value.AsString(name));
            const std::string html = PagePath("");
            const std::string inside = vcl::PathInsideFolder(section.Page, html);
            if (inside.size() <= html.size() || inside.back() == os::PathDelim)
                throw vcl::EFrameworkError(value.Where(name) + "names no page inside the html folder");
        } else if (name == "KeepViewer") {
            section.KeepViewer = value.AsBoolean(name);
        } else {
            throw vcl::EFrameworkError(value.Where(name) + "is unknown (known: Page, KeepViewer)");
        }
    }
    if (section.Page.empty())
        throw vcl::EFrameworkError(At(source, object.line) + "the section " + object.name + " has no Page");
    return section;
}

} // namespace

std::vector<TSection> ParseSections(std::string_view text, const std::string& sourceName)
{
    const vcl::LayoutObject root = vcl::ParseLayout(text, sourceName);
    if (root.className != "TSections")
        throw vcl::EFrameworkError(At(sourceName, root.line) + "the table is a " + root.className +
                                   ", not a TSections");
    if (!root.properties.empty())
        throw vcl::EFrameworkError(root.properties.front().second.Where(root.properties.front().first) +
                                   "is unknown: the table holds sections only");
    if (root.children.empty())
        throw vcl::EFrameworkError(At(sourceName, root.line) + "no section in the table");
    if (root.children.size() > MaxSections)
        throw vcl::EFrameworkError(At(sourceName, root.line) + std::to_string(root.children.size()) +
                                   " sections: a menu has at most " + std::to_string(MaxSections) +
                                   " (6 on the bar and the upright button's)");
    std::vector<TSection> sections;
    for (const vcl::LayoutObject& child : root.children) {
        TSection section = ReadSection(child, sourceName);
        const bool named = std::any_of(sections.begin(), sections.end(),
                                       [&](const TSection& s) { return s.ButtonName == section.ButtonName; });
        if (named)
            throw vcl::EFrameworkError(At(sourceName, child.line) + "a second section for the button " +
                                       child.name);
        sections.push_back(std::move(section));
    }
    if (sections.size() < MinSections)
        throw vcl::EFrameworkError(At(sourceName, root.line) + std::to_string(sections.size()) +
                                   " sections: a menu has at least " + std::to_string(MinSections) +
                                   " (2 on the bar and the upright button's)");
    return sections;
}
