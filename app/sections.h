// The main window's section table: the buttons that open a page, the bar's from the
// left and then the upright one. The artwork step writes it from the settings'
// [[section]] entries, in the layouts' format:
//
//   object sections: TSections
//     object secao1_btn: TSection     the button, by its name in the main window's layout
//       Page = 'index.htm'            relative to the html folder, '/' between folders
//       KeepViewer = True             optional: its page goes to the viewer already open
//     end
//   end
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TSection {
    std::string ButtonName;
    // Relative to AppFolder, with the platform's delimiter: "html/index.htm".
    std::string Page;
    bool KeepViewer = false;
};

// The resource the main window reads its sections from.
inline constexpr char SectionsResource[] = "layouts/sections.layout";

// The bar's 2 to 6 sections and the upright button's.
inline constexpr std::size_t MinSections = 3;
inline constexpr std::size_t MaxSections = 7;

// MinSections to MaxSections sections, each button named once, each page inside the
// html folder. Throws EFrameworkError naming the
// source and the line of any fault.
std::vector<TSection> ParseSections(std::string_view text, const std::string& sourceName);
