// The document-link rule: which document a link's address opens. Its cases, for both
// platforms, are the table tests/cases/document_links.tsv, which the disc check follows too.
#pragma once

#include <string>

// The command text for the word processor (the document's resolved path in double
// quotes) for the address of a page the reader went to, or empty text when it opens
// nothing. The document is the query's parameter named exactly arq, decoded, taken from
// the folder of that page (papers/x.doc, ../papers/x.doc). Page and document must both
// lie inside DiscFolder (the program's folder, ending in the delimiter) once their "."
// and ".." segments are resolved, and the document's path holds no double quote. A name
// with a control character or a double quote, or naming a folder, opens nothing.
std::string DocumentLinkCommand(const std::string& URL, const std::string& DiscFolder);
