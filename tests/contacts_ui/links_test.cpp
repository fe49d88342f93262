/*
 * Checks how addresses in text are found and which of them may be opened. FindLinks picks the
 * addresses out of a line, OpenableLink accepts or refuses one by its form and hands back the URL
 * to open, and IsOpenableContactFile decides about a local path. Finding and opening are separate
 * decisions: file: and ftp: addresses are found in text, yet OpenableLink refuses them.
 */
#include "contacts/ui/LinkTextEdit.h"
#include "platform/UrlOpener.h"
#include "tests/support/TempDir.h"

#include <QString>
#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace {

struct LinkCase
{
    const char* link;
    bool opens;
    // Compared only when the link opens; refused links leave it empty here.
    const char* url;
};

// Stable test names: the default would print the pointers' bytes.
void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << "link_";
    for (const char* p = c.link; *p; p++)
        *os << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
}

class OpenableLinkTest : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(OpenableLinkTest, OnlyWebMailAndPhoneAddresses)
{
    std::string url;
    EXPECT_EQ(OpenableLink(GetParam().link, url), GetParam().opens) << GetParam().link;
    if (GetParam().opens) {
        EXPECT_EQ(url, GetParam().url);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenableLinkTest,
                         ::testing::Values(LinkCase{"http://a.org", true, "http://a.org"},
                                           LinkCase{"HTTPS://a.org/x?y", true, "HTTPS://a.org/x?y"},
                                           LinkCase{"mailto:ann@a.org", true, "mailto:ann@a.org"},
                                           LinkCase{"sip:100@pbx", true, "sip:100@pbx"},
                                           LinkCase{"sips:100@pbx", true, "sips:100@pbx"},
                                           LinkCase{"tel:+123", true, "tel:+123"},
                                           LinkCase{"www.a.org", true, "http://www.a.org"},
                                           LinkCase{"file:///etc/passwd", false, ""},
                                           LinkCase{"ftp://a.org", false, ""},
                                           LinkCase{"javascript:alert(1)", false, ""},
                                           LinkCase{"/usr/bin/xterm", false, ""},
                                           LinkCase{"http:", false, ""},
                                           LinkCase{"www.", false, ""}));

TEST(ContactFileTest, OnlyExistingRegularNonExecutableFiles)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.file("doc.txt"), "x"));
    ASSERT_TRUE(WriteFileBytes(dir.file("prog"), "x"));
    // 0751 lets owner, group and others execute, while 0610 further down gives that right to the
    // group alone: a single execute bit is enough for a refusal.
    ASSERT_EQ(chmod(dir.file("prog").c_str(), 0751), 0);
    ASSERT_TRUE(WriteFileBytes(dir.file("group-exec"), "x"));
    ASSERT_EQ(chmod(dir.file("group-exec").c_str(), 0610), 0);
    EXPECT_TRUE(IsOpenableContactFile(dir.file("doc.txt")));
    EXPECT_FALSE(IsOpenableContactFile(dir.file("prog")));
    EXPECT_FALSE(IsOpenableContactFile(dir.file("group-exec")));
    // A directory and, below, the device /dev/null both exist but are not regular files.
    EXPECT_FALSE(IsOpenableContactFile(dir.path()));
    EXPECT_FALSE(IsOpenableContactFile(dir.file("missing")));
    EXPECT_FALSE(IsOpenableContactFile(""));
    EXPECT_FALSE(IsOpenableContactFile("/dev/null"));
}

struct FindCase
{
    const char* line;
    std::vector<std::string> links;
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << "line_";
    for (const char* p = c.line; *p; p++)
        *os << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
}

class FindLinksTest : public ::testing::TestWithParam<FindCase>
{
};

TEST_P(FindLinksTest, FindsAddressesWithoutSentencePunctuation)
{
    const QString line = QString::fromUtf8(GetParam().line);
    std::vector<std::string> found;
    // Start and length count QString's UTF-16 units, so the piece is cut out before the conversion
    // to UTF-8, where offsets can differ.
    for (const LinkTextEdit::Link& link : LinkTextEdit::FindLinks(line))
        found.push_back(line.mid(link.start, link.length).toStdString());
    EXPECT_EQ(found, GetParam().links);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindLinksTest,
    ::testing::Values(FindCase{"no links here: really", {}},
                      FindCase{"go to https://a.org/x.", {"https://a.org/x"}},
                      FindCase{"(www.a.org) or sip:100@pbx, tel:+1",
                               {"www.a.org", "sip:100@pbx", "tel:+1"}},
                      FindCase{"file:///tmp/x and FTP://h/f", {"file:///tmp/x", "FTP://h/f"}},
                      FindCase{"mailto:ann@a.org?subject=hi!", {"mailto:ann@a.org?subject=hi"}}));

} // namespace
