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
    // A value holding folders is taken from the page's folder.
    {"file:///D:/html/livros.htm?arq=papers/Licensing%20OER.odt", "\"D:\\html\\papers\\Licensing OER.odt\"",
     "D:\\html\\"},
    {"file:///D:/html/livros.htm?arq=papers%2FLicensing%20OER.odt", "\"D:\\html\\papers\\Licensing OER.odt\"",
     "D:\\html\\"},
    // arq= in the disc's own path is not a parameter.
    {"file:///D:/arq=x/html/index.htm", "", nullptr},
    {"file:///D:/arq=x/html/p.htm?arq=a.doc", "\"D:\\arq=x\\html\\a.doc\"", "D:\\arq=x\\html\\"},
    {"file:///D:/IV%20CBET%20%23%3F/html/p.htm?arq=a.doc", "\"D:\\IV CBET #?\\html\\a.doc\"",
     "D:\\IV CBET #?\\html\\"},
    {"file:///D:/html/p.htm?xarq=b.doc", "\"D:\\html\\b.doc\"", "D:\\html\\"},
    {"file:///D:/html/p.htm?arq=a.doc&arq=b.doc", "\"D:\\html\\a.doc\"", "D:\\html\\"},
    // A quote inside: the word launcher refuses it.
    {"file:///D:/html/p.htm?arq=a%22b.doc", "\"D:\\html\\a\"b.doc\"", "D:\\html\\"},
    // UTF-8 escapes, and code page 1252 ones as links written for Windows have them.
    {"file:///D:/html/p.htm?arq=Educa%C3%A7%C3%A3o+final.doc", "\"D:\\html\\Educação final.doc\"", "D:\\html\\"},
    {"file:///D:/html/p.htm?arq=Educa%E7%E3o+final.doc", "\"D:\\html\\Educação final.doc\"", "D:\\html\\"},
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
    // A value holding folders is taken from the page's folder.
    {"file:///d/html/livros.htm?arq=papers/Licensing%20OER.odt", "\"/d/html/papers/Licensing OER.odt\"",
     "/d/html/"},
    {"file:///d/html/livros.htm?arq=papers%2FLicensing%20OER.odt", "\"/d/html/papers/Licensing OER.odt\"",
     "/d/html/"},
    // arq= in the disc's own path is not a parameter.
    {"file:///d/arq=x/html/index.htm", "", nullptr},
    {"file:///d/arq=x/html/p.htm?arq=a.doc", "\"/d/arq=x/html/a.doc\"", "/d/arq=x/html/"},
    {"file:///d/IV%20CBET%20%23%3F/html/p.htm?arq=a.doc", "\"/d/IV CBET #?/html/a.doc\"", "/d/IV CBET #?/html/"},
    {"file:///d/html/p.htm?xarq=b.doc", "\"/d/html/b.doc\"", "/d/html/"},
    {"file:///d/html/p.htm?arq=a.doc&arq=b.doc", "\"/d/html/a.doc\"", "/d/html/"},
    // A quote inside: the word launcher refuses it.
    {"file:///d/html/p.htm?arq=a%22b.doc", "\"/d/html/a\"b.doc\"", "/d/html/"},
    // UTF-8 escapes, and code page 1252 ones as links written for Windows have them.
    {"file:///d/html/p.htm?arq=Educa%C3%A7%C3%A3o+final.doc", "\"/d/html/Educação final.doc\"", "/d/html/"},
    {"file:///d/html/p.htm?arq=Educa%E7%E3o+final.doc", "\"/d/html/Educação final.doc\"", "/d/html/"},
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
