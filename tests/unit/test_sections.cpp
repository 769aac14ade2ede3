// The main window's section table as the program reads it.
#include "app/sections.h"

#include "platform/framework/Types.h"
#include "platform/os/Os.h"

#include <gtest/gtest.h>

namespace {

// Turns the outcome of a parse into a string, so that a fault can be compared as plain text. A
// text that parses gives "(no error)", which equals none of the expected messages. An exception of
// another type is not caught here and fails the test by itself.
std::string ErrorOf(const std::string& text)
{
    try {
        ParseSections(text, "sections.layout");
    } catch (const vcl::EFrameworkError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ParseSections, ReadsButtonsPagesAndTheViewerToKeepInOrder)
{
    // The names come as b, a, c, neither sorted nor reversed, so a result ordered by name would
    // fail. The properties stand in both orders, and b_btn leaves KeepViewer out to show its
    // default.
    const std::vector<TSection> sections = ParseSections("# a comment\n"
                                                         "object sections: TSections\n"
                                                         "  object b_btn: TSection\n"
                                                         "    Page = 'index.htm'\n"
                                                         "  end\n"
                                                         "  object a_btn: TSection\n"
                                                         "    KeepViewer = True\n"
                                                         "    Page = 'Programação/dia 1.htm'\n"
                                                         "  end\n"
                                                         "  object c_btn: TSection\n"
                                                         "    Page = 'c.htm'\n"
                                                         "    KeepViewer = False\n"
                                                         "  end\n"
                                                         "end\n",
                                                         "sections.layout");
    // The expected pages start with the html folder and the platform's delimiter, which the layout
    // itself does not write.
    const std::string html = std::string("html") + os::PathDelim;
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].ButtonName, "b_btn");
    EXPECT_EQ(sections[0].Page, html + "index.htm");
    EXPECT_FALSE(sections[0].KeepViewer);
    EXPECT_EQ(sections[1].ButtonName, "a_btn");
    // The slash inside the quoted page becomes the platform's delimiter too; the accented letters
    // and the space pass unchanged.
    EXPECT_EQ(sections[1].Page, html + "Programação" + os::PathDelim + "dia 1.htm");
    EXPECT_TRUE(sections[1].KeepViewer);
    EXPECT_FALSE(sections[2].KeepViewer);
}

struct FaultCase {
    std::string text;
    std::string message; // the whole message
};
// GoogleTest finds this overload by argument-dependent lookup and shows a failing case as its
// escaped layout text instead of raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class SectionFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(SectionFaults, NameTheSourceAndLine)
{
    // The whole message is compared, so a change of the wording or of the line counted shows here.
    EXPECT_EQ(ErrorOf(GetParam().text), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, SectionFaults, testing::Values(
    FaultCase{"", "sections.layout line 1: no object in the layout"},
    FaultCase{"object s: TSections\nend\n", "sections.layout line 1: no section in the table"},
    FaultCase{"object f: TfPrinc\n  object a: TSection\n    Page = 'a.htm'\n  end\nend\n",
              "sections.layout line 1: the table is a TfPrinc, not a TSections"},
    FaultCase{"object s: TSections\n  Left = 1\n  object a: TSection\n    Page = 'a.htm'\n  end\nend\n",
              "sections.layout line 2: property Left is unknown: the table holds sections only"},
    FaultCase{"object s: TSections\n  object a: TImage\n    Page = 'a.htm'\n  end\nend\n",
              "sections.layout line 2: a is a TImage, not a TSection"},
    FaultCase{"object s: TSections\n  object a: TSection\n  end\nend\n",
              "sections.layout line 2: the section a has no Page"},
    FaultCase{"object s: TSections\n  object a: TSection\n    Page = ''\n  end\nend\n",
              "sections.layout line 3: property Page is empty"},
    FaultCase{"object s: TSections\n  object a: TSection\n    Page = index\n  end\nend\n",
              "sections.layout line 3: property Page must be a string in quotes"},
    FaultCase{"object s: TSections\n  object a: TSection\n    Page = 'a.htm'\n    KeepViewer = 1\n  end\nend\n",
              "sections.layout line 4: property KeepViewer must be True or False"},
    FaultCase{"object s: TSections\n  object a: TSection\n    Page = 'a.htm'\n    Label = 'A'\n  end\nend\n",
              "sections.layout line 4: property Label is unknown (known: Page, KeepViewer)"},
    FaultCase{"object s: TSections\n  object a: TSection\n    Page = 'a.htm'\n    object b: TSection\n    end\n"
              "  end\nend\n",
              "sections.layout line 2: the section a cannot hold other objects"},
    FaultCase{"object s: TSections\n  object a: TSection\n    Page = 'a.htm'\n  end\n"
              "  object a: TSection\n    Page = 'b.htm'\n  end\nend\n",
              "sections.layout line 5: a second section for the button a"}));

} // namespace
