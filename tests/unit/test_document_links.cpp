// The steps of a document link: from a completed navigation's address to the command
// text for the word processor, and the text left in the address argument. Paths are
// the platform's own: a drive and backslashes on Windows, slashes elsewhere.
#include "viewer/html_frm.h"

#include <gtest/gtest.h>

namespace {

struct LinkCase {
    const char* address;
    const char* command;  // empty: nothing opens
    const char* urlAfter; // null: the argument is left as it came
};

const LinkCase Cases[] = {
#ifdef _WIN32
    // The worked example, with the disc in drive D:.
    {"file:///D:/Disc%20A/html/livros.htm?arq=Mesa%2001.doc&x=1", "\"D:\\Disc A\\html\\Mesa 01.doc\"",
     "D:\\Disc A\\html\\"},
    {"file:///D:/html/index.htm", "", nullptr},
    {"file:///D:/html/p.htm?arq=&x=1", "", nullptr},
    {"file:///D:/html/p.htm?arq=", "", nullptr},
    {"FILE:///D:/html/p.htm?arq=a.doc", "\"D:\\html\\a.doc\"", "D:\\html\\"},
    {"File:///D:/html/p.htm?arq=a.doc", "\"D:\\html\\a.doc\"", "D:\\html\\"},
    {"file:///D:/html/p.htm?arq=a%26b.doc", "\"D:\\html\\a&b.doc\"", "D:\\html\\"},
    // A value holding a folder: the folder part ends inside the query.
    {"file:///D:/html/p.htm?arq=docs/a.doc", "\"D:\\html\\p.htm?arq=docs\\docs/a.doc\"", "D:\\html\\p.htm?arq=docs\\"},
    {"file:///D:/html/p.htm?xarq=b.doc", "\"D:\\html\\b.doc\"", "D:\\html\\"},
    {"file:///D:/html/p.htm?arq=a.doc&arq=b.doc", "\"D:\\html\\a.doc\"", "D:\\html\\"},
    // A quote inside: the word launcher refuses it.
    {"file:///D:/html/p.htm?arq=a%22b.doc", "\"D:\\html\\a\"b.doc\"", "D:\\html\\"},
    // Text is ANSI: %E7 and %E3 are the bytes of "ç" and "ã" in code page 1252.
    {"file:///D:/html/p.htm?arq=Educa%E7%E3o+final.doc", "\"D:\\html\\Educa\xE7\xE3o final.doc\"", "D:\\html\\"},
    {"file:///E:/Disc%20A/html/mesas/sessao.htm?arq=Relato%20da%20Mesa.doc",
     "\"E:\\Disc A\\html\\mesas\\Relato da Mesa.doc\"", "E:\\Disc A\\html\\mesas\\"},
#else
    // The worked example, with the disc mounted at /media/cdrom.
    {"file:///media/cdrom/Disc%20A/html/livros.htm?arq=Mesa%2001.doc&x=1",
     "\"/media/cdrom/Disc A/html/Mesa 01.doc\"", "/media/cdrom/Disc A/html/"},
    {"file:///d/html/index.htm", "", nullptr},
    {"file:///d/html/p.htm?arq=&x=1", "", nullptr},
    {"file:///d/html/p.htm?arq=", "", nullptr},
    {"FILE:///d/html/p.htm?arq=a.doc", "\"/d/html/a.doc\"", "/d/html/"},
    {"File:///d/html/p.htm?arq=a.doc", "\"/d/html/a.doc\"", "/d/html/"},
    {"file:///d/html/p.htm?arq=a%26b.doc", "\"/d/html/a&b.doc\"", "/d/html/"},
    // A value holding a folder: the folder part ends inside the query.
    {"file:///d/html/p.htm?arq=docs/a.doc", "\"/d/html/p.htm?arq=docs/docs/a.doc\"", "/d/html/p.htm?arq=docs/"},
    {"file:///d/html/p.htm?xarq=b.doc", "\"/d/html/b.doc\"", "/d/html/"},
    {"file:///d/html/p.htm?arq=a.doc&arq=b.doc", "\"/d/html/a.doc\"", "/d/html/"},
    // A quote inside: the word launcher refuses it.
    {"file:///d/html/p.htm?arq=a%22b.doc", "\"/d/html/a\"b.doc\"", "/d/html/"},
    {"file:///d/html/p.htm?arq=Educa%C3%A7%C3%A3o+final.doc", "\"/d/html/Educação final.doc\"", "/d/html/"},
    {"file:///d/Disc%20A/html/mesas/sessao.htm?arq=Relato%20da%20Mesa.doc",
     "\"/d/Disc A/html/mesas/Relato da Mesa.doc\"", "/d/Disc A/html/mesas/"},
#endif
    // Only local pages open documents.
    {"http://example.org/html/p.htm?arq=a.doc", "", nullptr},
    {"https://example.org/html/p.htm?arq=a.doc", "", nullptr},
    {"ftp://example.org/p.htm?arq=a.doc", "", nullptr},
    {"about:blank?arq=a.doc", "", nullptr},
};

TEST(DocumentLinks, AddressesGiveTheirCommandText)
{
    for (const LinkCase& c : Cases) {
        std::string URL = c.address;
        EXPECT_EQ(DocumentLinkCommand(URL), c.command) << c.address;
        EXPECT_EQ(URL, c.urlAfter != nullptr ? c.urlAfter : c.address) << c.address;
    }
}

} // namespace
