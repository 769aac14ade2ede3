// Window layouts: a small text format of objects, properties, handler names and
// picture references, parsed here and applied by TForm.
//
//   object fPrinc: TfPrinc          the root names the form's class
//     Left = 191                    integers, may be negative
//     Caption = 'fPrinc'            strings in single quotes, '' for a quote
//     BorderStyle = bsNone          identifiers: enumeration values, True/False
//     OnCreate = FormCreate         handlers, bound by name
//     object Image1: TImage         child controls, in creation order
//       Picture = 'pictures/fundo.jpg'   resource paths
//     end
//   end
//
// '#' starts a comment line.
#pragma once

#include "platform/framework/Types.h"

#include <any>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

class TGraphic;

// What a property value may need from the form being loaded: its handlers and the
// program's resources.
class LayoutBinder {
public:
    virtual ~LayoutBinder() = default;
    // The handler of that name as stored by TForm::BindHandler; empty std::any when missing.
    virtual const std::any* FindHandler(const std::string& name) const = 0;
    // A decoded copy of the picture resource (the kind follows the file's ending).
    virtual std::unique_ptr<TGraphic> LoadGraphic(const std::string& resource) const = 0;
};

struct LayoutValue {
    enum class Kind { Integer, Identifier, String };
    Kind kind = Kind::Integer;
    long long integer = 0;
    std::string text; // identifier or string
    std::string source; // the layout's name, for messages
    int line = 0;
    const LayoutBinder* binder = nullptr;

    // Each accessor throws EFrameworkError naming the property when the value is of another kind.
    int AsInteger(const std::string& property) const;
    bool AsBoolean(const std::string& property) const;
    const std::string& AsIdentifier(const std::string& property) const;
    const std::string& AsString(const std::string& property) const;
    std::unique_ptr<TGraphic> AsGraphic(const std::string& property) const;

    // The enumeration value that an identifier names in the table.
    template <class Enum, std::size_t N>
    Enum AsEnum(const std::string& property, const std::pair<const char*, Enum> (&names)[N]) const
    {
        for (const auto& [name, e] : names)
            if (AsIdentifier(property) == name)
                return e;
        throw EFrameworkError(Where(property) + "has the unknown value " + text);
    }

    template <class Event>
    Event AsHandler(const std::string& property) const
    {
        const std::any* h = binder ? binder->FindHandler(AsIdentifier(property)) : nullptr;
        if (h == nullptr || !h->has_value())
            throw EFrameworkError(Where(property) + "names the unknown handler " + text);
        if (const Event* e = std::any_cast<Event>(h))
            return *e;
        throw EFrameworkError(Where(property) + "names the handler " + text + " of another kind");
    }

    std::string Where(const std::string& property) const;
};

struct LayoutObject {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, LayoutValue>> properties;
    std::vector<LayoutObject> children;
    int line = 0;
};

// Throws EFrameworkError with the source name and line on any syntax error.
LayoutObject ParseLayout(std::string_view text, const std::string& sourceName);

} // namespace vcl
