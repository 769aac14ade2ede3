/*
 * Checks how layout text becomes a tree of LayoutObject nodes, and how the typed accessors of
 * LayoutValue turn a property into a number, boolean, name, string or picture. Small texts go
 * straight to ParseLayout or through ParseValue, which wraps one value in an object. Expected
 * failures are caught as EFrameworkError and their messages compared whole, so a changed wording
 * or line number fails here. Pictures need a LayoutBinder, set on the value after parsing;
 * RecordingBinder plays that part. The last tests parse the layout files in the source tree and
 * pin names, order and values.
 */
#include "platform/framework/Layout.h"

#include "platform/framework/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vcl {
namespace {

// Searches in order and returns the first match as a reference into the object, so the object must
// outlive the result. A missing property throws instead of giving a default, which ends the
// calling test.
const LayoutValue& Property(const LayoutObject& object, const std::string& name)
{
    for (const auto& [key, value] : object.properties)
        if (key == name)
            return value;
    throw std::runtime_error("no property " + name + " in " + object.name);
}

// The value of P in a one-object layout "object a: TA / P = <value> / end".
LayoutValue ParseValue(const std::string& value)
{
    const LayoutObject root = ParseLayout("object a: TA\n  P = " + value + "\nend\n", "v.layout");
    // The return type is a value, so the property is copied out before root is destroyed.
    return Property(root, "P");
}

std::string ErrorOf(const std::string& text)
{
    try {
        ParseLayout(text, "test.layout");
    } catch (const EFrameworkError& e) {
        return e.what();
    }
    // Differs from every expected message, so a text that parses when it should not fails the
    // comparison with a readable result.
    return "(no error)";
}

// One written value and what it must parse to. The test compares both content fields whatever the
// kind: integer stays 0 for names and strings, text stays empty for numbers.
struct ValueCase {
    std::string written;
    LayoutValue::Kind kind;
    long long integer;
    std::string text;
};
// GoogleTest finds this by argument-dependent lookup and prints the value as written when a case
// fails.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.written; }

class LayoutValueParse : public testing::TestWithParam<ValueCase> {};

TEST_P(LayoutValueParse, ReadsKindAndContent)
{
    const ValueCase& c = GetParam();
    const LayoutValue v = ParseValue(c.written);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.integer, c.integer);
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.source, "v.layout");
    EXPECT_EQ(v.line, 2);
    // Parsing leaves the binder null; whoever wants pictures from the value has to set it
    // afterwards.
    EXPECT_EQ(v.binder, nullptr);
}

using K = LayoutValue::Kind;
// Edge cases of the value syntax: the smallest 64-bit number is accepted, though its digits
// without the sign are out of range. True is a plain identifier here; AsBoolean gives it its
// meaning. Inside quotes a doubled quote stands for one, so '''' is a single quote character, and
// # and = are content. Blanks and tabs after the value are dropped.
INSTANTIATE_TEST_SUITE_P(Values, LayoutValueParse, testing::Values(
    ValueCase{"191", K::Integer, 191, ""},
    ValueCase{"-4", K::Integer, -4, ""},
    ValueCase{"0", K::Integer, 0, ""},
    ValueCase{"-9223372036854775808", K::Integer, INT64_MIN, ""},
    ValueCase{"bsNone", K::Identifier, 0, "bsNone"},
    ValueCase{"True", K::Identifier, 0, "True"},
    ValueCase{"_x9", K::Identifier, 0, "_x9"},
    ValueCase{"'fPrinc'", K::String, 0, "fPrinc"},
    ValueCase{"''", K::String, 0, ""},
    ValueCase{"'it''s'", K::String, 0, "it's"},
    ValueCase{"''''", K::String, 0, "'"},
    ValueCase{"'  a # b = c  '", K::String, 0, "  a # b = c  "},
    ValueCase{"'Apresenta\xC3\xA7\xC3\xA3o'", K::String, 0, "Apresenta\xC3\xA7\xC3\xA3o"},
    ValueCase{"'x'   \t", K::String, 0, "x"}));

TEST(ParseLayout, BuildsTheObjectTreeInOrder)
{
    const std::string text =
        "# a form\r\n"
        "object fMain: TfMain\r\n"
        "\tLeft = 10\r\n"
        "\r\n"
        "  Font.Name = 'Sans'\r\n"
        "  object First: TImage\r\n"
        "    # inner comment\r\n"
        "    object Inner: TPanel\r\n"
        "    end\r\n"
        "  end\r\n"
        "  object Second: TImage3StateButton\r\n"
        "    OnClick = Second_Click\r\n"
        "  end\r\n"
        "  Top = -3\r\n"
        "end"; // no final line break
    const LayoutObject root = ParseLayout(text, "main.layout");
    EXPECT_EQ(root.name, "fMain");
    EXPECT_EQ(root.className, "TfMain");
    EXPECT_EQ(root.line, 2);
    // Top is written after both child objects and still belongs to fMain, as the third property,
    // because each nested end returns to the enclosing object.
    ASSERT_EQ(root.properties.size(), 3u);
    EXPECT_EQ(root.properties[0].first, "Left");
    EXPECT_EQ(root.properties[1].first, "Font.Name");
    EXPECT_EQ(root.properties[1].second.text, "Sans");
    EXPECT_EQ(root.properties[1].second.line, 5);
    EXPECT_EQ(root.properties[2].first, "Top");
    EXPECT_EQ(root.properties[2].second.integer, -3);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "First");
    EXPECT_EQ(root.children[0].line, 6);
    ASSERT_EQ(root.children[0].children.size(), 1u);
    EXPECT_EQ(root.children[0].children[0].className, "TPanel");
    EXPECT_EQ(root.children[1].className, "TImage3StateButton");
    EXPECT_EQ(Property(root.children[1], "OnClick").text, "Second_Click");
}

TEST(ParseLayout, KeywordsMayNameProperties)
{
    // The equals sign decides: "end = 2" is a property, while a bare "end" closes the object.
    const LayoutObject root = ParseLayout("object a: TA\n  object = 1\n  end = 2\nend\n", "k.layout");
    ASSERT_EQ(root.properties.size(), 2u);
    EXPECT_EQ(root.properties[0].first, "object");
    EXPECT_EQ(root.properties[1].first, "end");
    EXPECT_TRUE(root.children.empty());
}

struct ErrorCase {
    std::string text;
    std::string message; // the whole message after "test.layout "
};
// PrintToString quotes and escapes the text, so the line breaks that matter in these cases are
// visible in the output.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class LayoutErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(LayoutErrors, NameTheSourceAndLine)
{
    EXPECT_EQ(ErrorOf(GetParam().text), "test.layout " + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Syntax, LayoutErrors, testing::Values(
    ErrorCase{"", "line 1: no object in the layout"},
    ErrorCase{"# nothing\n\n", "line 2: no object in the layout"},
    ErrorCase{"object a: TA\n  S = 'abc\nend\n", "line 2: unterminated string in property S"},
    ErrorCase{"object a: TA\n  S = 'it''s\nend\n", "line 2: unterminated string in property S"},
    ErrorCase{"object a: TA\n  L = 1\n", "line 1: missing end of object a"},
    ErrorCase{"object a: TA\n  object b: TB\n  L = 1\n", "line 2: missing end of object b"},
    ErrorCase{"end\n", "line 1: end without an object"},
    ErrorCase{"object a: TA\nend\nend\n", "line 3: text after the end of the root object"},
    ErrorCase{"object a: TA\nend\n\nobject b: TB\nend\n", "line 4: text after the end of the root object"},
    ErrorCase{"object a: TA\n  Left =\nend\n", "line 2: value missing for property Left"},
    ErrorCase{"object a: TA\n  Left =   \nend\n", "line 2: value missing for property Left"},
    ErrorCase{"object a: TA\n  Left\nend\n",
              "line 2: bad line, expected 'object NAME: CLASS', 'end' or 'Property = value'"},
    ErrorCase{"object a: TA\n  = 5\nend\n",
              "line 2: bad line, expected 'object NAME: CLASS', 'end' or 'Property = value'"},
    ErrorCase{"object a: TA\n  end x\nend\n",
              "line 2: bad line, expected 'object NAME: CLASS', 'end' or 'Property = value'"},
    ErrorCase{"object a TA\nend\n", "line 1: bad object line, expected 'object NAME: CLASS'"},
    ErrorCase{"object : TA\nend\n", "line 1: bad object line, expected 'object NAME: CLASS'"},
    ErrorCase{"object a: TA x\nend\n", "line 1: bad object line, expected 'object NAME: CLASS'"},
    ErrorCase{"object a:\nend\n", "line 1: bad object line, expected 'object NAME: CLASS'"},
    ErrorCase{"Left = 1\nobject a: TA\nend\n", "line 1: property Left outside an object"},
    ErrorCase{"object a: TA\n  Font. = 1\nend\n", "line 2: bad property name"},
    ErrorCase{"object a: TA\n  L = 12x\nend\n", "line 2: bad number in property L"},
    ErrorCase{"object a: TA\n  L = 9223372036854775808\nend\n", "line 2: number out of range in property L"},
    ErrorCase{"object a: TA\n  L = -\nend\n", "line 2: bad value for property L"},
    ErrorCase{"object a: TA\n  L = @\nend\n", "line 2: bad value for property L"},
    ErrorCase{"object a: TA\n  L = 'a' b\nend\n", "line 2: text after the value of property L"},
    ErrorCase{"object a: TA\n  L = 1 # note\nend\n", "line 2: text after the value of property L"}));

// ---- the value accessors ----

class RecordingBinder : public LayoutBinder {
public:
    // The accessor tests bind no events, so no handler is offered.
    const std::any* FindHandler(const std::string&) const override { return nullptr; }
    std::unique_ptr<TGraphic> LoadGraphic(const std::string& resource) const override
    {
        requested = resource;
        return std::make_unique<TBitmap>();
    }
    // Mutable because LoadGraphic is const in the interface and still has to record the name it
    // was asked for.
    mutable std::string requested;
};

// Works on its own copy, so the caller's value keeps its source and line.
LayoutValue ValueAt(LayoutValue v)
{
    v.source = "princ.layout";
    v.line = 12;
    return v;
}

TEST(LayoutValue, WhereNamesSourceLineAndProperty)
{
    // The text ends in a blank, so a complaint can be appended directly, as the accessor errors
    // further down do.
    EXPECT_EQ(ValueAt({}).Where("Left"), "princ.layout line 12: property Left ");
}

TEST(LayoutValue, AccessorsReturnValuesOfTheirKind)
{
    // Both ends of the 32-bit range are accepted; one step beyond either is refused in the
    // accessor cases below. The name passed in matters for the error text, not for the value.
    EXPECT_EQ(ParseValue("-2147483648").AsInteger("P"), INT32_MIN);
    EXPECT_EQ(ParseValue("2147483647").AsInteger("P"), INT32_MAX);
    EXPECT_TRUE(ParseValue("True").AsBoolean("P"));
    EXPECT_FALSE(ParseValue("False").AsBoolean("P"));
    EXPECT_EQ(ParseValue("clWhite").AsIdentifier("P"), "clWhite");
    EXPECT_EQ(ParseValue("'x.jpg'").AsString("P"), "x.jpg");
}

// A value that parses, the accessor that must refuse it, and the words that follow the Where text
// in the message.
struct AccessorCase {
    std::string written;
    std::string accessor;
    std::string complaint;
};
void PrintTo(const AccessorCase& c, std::ostream* os) { *os << c.written << " as " << c.accessor; }

class LayoutAccessorErrors : public testing::TestWithParam<AccessorCase> {};

TEST_P(LayoutAccessorErrors, NameWhereAndWhy)
{
    const AccessorCase& c = GetParam();
    const LayoutValue v = ParseValue(c.written);
    try {
        // The accessor is chosen by name; a name that matches none of the four comparisons falls
        // through to AsGraphic, so a misspelt one would test the wrong accessor.
        if (c.accessor == "integer")
            v.AsInteger("Width");
        else if (c.accessor == "boolean")
            v.AsBoolean("Width");
        else if (c.accessor == "identifier")
            v.AsIdentifier("Width");
        else if (c.accessor == "string")
            v.AsString("Width");
        else
            v.AsGraphic("Width");
        FAIL() << "no error for " << c.written << " as " << c.accessor;
    } catch (const EFrameworkError& e) {
        EXPECT_EQ(std::string(e.what()), "v.layout line 2: property Width " + c.complaint);
    }
}

// 2147483648 fits the 64-bit field and parses, so the range error comes from AsInteger. Booleans
// are case-sensitive and must be unquoted: true and 'True' both fail. The quoted a.jpg has the
// right kind for a picture but fails because ParseValue leaves the binder null.
INSTANTIATE_TEST_SUITE_P(Kinds, LayoutAccessorErrors, testing::Values(
    AccessorCase{"'12'", "integer", "must be a number"},
    AccessorCase{"x12", "integer", "must be a number"},
    AccessorCase{"2147483648", "integer", "is out of range"},
    AccessorCase{"-2147483649", "integer", "is out of range"},
    AccessorCase{"true", "boolean", "must be True or False"},
    AccessorCase{"1", "boolean", "must be True or False"},
    AccessorCase{"'True'", "boolean", "must be True or False"},
    AccessorCase{"'bsNone'", "identifier", "must be a name"},
    AccessorCase{"7", "identifier", "must be a name"},
    AccessorCase{"fundo", "string", "must be a string in quotes"},
    AccessorCase{"7", "string", "must be a string in quotes"},
    AccessorCase{"fundo", "graphic", "must be a string in quotes"},
    AccessorCase{"'a.jpg'", "graphic", "names the picture a.jpg where no pictures can be loaded"}));

TEST(LayoutValue, AsGraphicLoadsTheNamedResourceThroughTheBinder)
{
    RecordingBinder binder;
    LayoutValue v = ParseValue("'pictures/ativasom_up.bmp'");
    // The value holds a plain pointer, so the binder must live until AsGraphic has returned.
    v.binder = &binder;
    const std::unique_ptr<TGraphic> graphic = v.AsGraphic("PictureUp");
    EXPECT_EQ(binder.requested, "pictures/ativasom_up.bmp");
    EXPECT_NE(dynamic_cast<TBitmap*>(graphic.get()), nullptr);
}

// ---- the program's own layouts ----

LayoutObject ParseResource(const std::string& name)
{
    // Binary mode keeps the file's bytes and line breaks as they are for the parser.
    std::ifstream in(std::string(SOURCE_DIR) + "/resources/layouts/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Inserting rdbuf() reads the buffer directly and leaves the state of the stream itself alone,
    // so good() still tells whether the file could be opened. After a failure the empty text goes
    // on to ParseLayout, which throws.
    EXPECT_TRUE(in.good()) << name;
    return ParseLayout(text.str(), name);
}

TEST(ProgramLayouts, MainWindow)
{
    const LayoutObject root = ParseResource("princ.layout");
    EXPECT_EQ(root.name, "fPrinc");
    EXPECT_EQ(root.className, "TfPrinc");
    EXPECT_EQ(Property(root, "ClientWidth").AsInteger("ClientWidth"), 790);
    EXPECT_EQ(Property(root, "ClientHeight").AsInteger("ClientHeight"), 593);
    EXPECT_EQ(Property(root, "BorderStyle").AsIdentifier("BorderStyle"), "bsNone");
    EXPECT_EQ(Property(root, "Icon").AsString("Icon"), "pictures/anais.ico");

    std::vector<std::string> names;
    for (const LayoutObject& child : root.children)
        names.push_back(child.name);
    // Compares names and order together; the indexes 0, 1 and 6 used below depend on this order.
    EXPECT_EQ(names, (std::vector<std::string>{"Image1", "sair_btn", "secao1_btn", "secao2_btn", "secao3_btn",
                                               "secao4_btn", "desativasom_btn", "ativasom_btn",
                                               "trabalhos2_btn"}));
    const LayoutObject& image = root.children[0];
    EXPECT_EQ(Property(image, "Left").AsInteger("Left"), 0);
    EXPECT_EQ(Property(image, "Top").AsInteger("Top"), 0);
    const LayoutObject& sair = root.children[1];
    EXPECT_EQ(Property(sair, "Hint").AsString("Hint"), "Encerrar a Apresenta\xC3\xA7\xC3\xA3o");
    EXPECT_EQ(Property(sair, "OnClick").AsIdentifier("OnClick"), "sair_btnClick");
    // Every button that opens a page has the one handler that looks its section up.
    for (const char* section : {"secao1_btn", "secao2_btn", "secao3_btn", "secao4_btn", "trabalhos2_btn"}) {
        const auto child = std::find_if(root.children.begin(), root.children.end(),
                                        [&](const LayoutObject& c) { return c.name == section; });
        // Has to be an ASSERT, because the iterator is dereferenced on the next line.
        ASSERT_NE(child, root.children.end()) << section;
        EXPECT_EQ(Property(*child, "OnClick").AsIdentifier("OnClick"), "section_btnClick") << section;
    }
    const LayoutObject& desativasom = root.children[6];
    EXPECT_FALSE(Property(desativasom, "Visible").AsBoolean("Visible"));
    // rfind with position 0 tests for a prefix, so the check does not depend on the line where
    // Visible stands.
    EXPECT_EQ(Property(desativasom, "Visible").Where("Visible").rfind("princ.layout line ", 0), 0u);
}

TEST(ProgramLayouts, PageViewer)
{
    const LayoutObject root = ParseResource("html_frm.layout");
    EXPECT_EQ(root.className, "Thtml_form");
    EXPECT_EQ(Property(root, "Font.Name").AsString("Font.Name"), "MS Sans Serif");
    EXPECT_EQ(Property(root, "Font.Height").AsInteger("Font.Height"), -11);
    EXPECT_EQ(Property(root, "FormStyle").AsIdentifier("FormStyle"), "fsNormal");
    EXPECT_EQ(Property(root, "ClientWidth").AsInteger("ClientWidth"), 731);
    EXPECT_EQ(Property(root, "ClientHeight").AsInteger("ClientHeight"), 403);
    EXPECT_EQ(Property(root, "PageAreaLeft").AsInteger("PageAreaLeft"), 35);
    EXPECT_EQ(Property(root, "PageAreaTop").AsInteger("PageAreaTop"), 175);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].className, "TWebBrowser");
    // Reads the text field directly, so this checks the handler's name but not whether it was
    // written quoted or bare.
    EXPECT_EQ(Property(root.children[0], "OnNavigateComplete2").text, "WebBrowser1NavigateComplete2");
}

} // namespace
} // namespace vcl
