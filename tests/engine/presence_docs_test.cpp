/*
 * Pins how the engine reads and writes the XML bodies of presence and dialog subscriptions, and
 * how long it waits before subscribing again. Most tests walk a table of bodies or headers and
 * compare against the expected result, naming the case on failure. Result structs are filled with
 * junk or known values beforehand, which shows whether a reader writes its fields on success and
 * leaves them alone on refusal. Small helpers wrap fragments in a root element or turn printed
 * output into a string.
 */
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

extern "C" {
#include <re.h>
}

#include "engine/ua/dialog_info_doc.h"
#include "engine/ua/presence_doc.h"
#include "engine/ua/subscr_wait.h"

namespace {

// Puts a fragment inside a presence root, so a case shows only the part it is about. The fragment
// is inserted as it stands, without escaping.
std::string pidf(const std::string& inner)
{
    return "<?xml version=\"1.0\"?>\n<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
           "entity=\"sip:bob@example.com\">\n" +
           inner + "\n</presence>\n";
}

// One body with the state and note it must give; name only labels failures.
struct PidfCase
{
    const char* name;
    std::string body;
    int state;
    const char* note;
};

// The table fixes the precedence: away gives offline even next to busy, busy wins over both open
// and closed, and with neither mark the basic value decides. Without a usable basic value the
// result is offline. Element names and the value match in either case, and blanks inside status
// are allowed.
TEST(PresenceDoc, ReadsStateAndNoteByPattern)
{
    const std::string open = "<tuple id=\"a\"><status><basic>open</basic></status></tuple>";
    const std::string closed = "<tuple id=\"a\"><status><basic>closed</basic></status></tuple>";
    // Two cases mark limits: basic has to sit directly in status, so one wrapped in another
    // element is ignored, and a note of 80 characters comes back as its first 63.
    const PidfCase cases[] = {
        {"open", pidf(open), PRESENCE_ONLINE, ""},
        {"open in capitals", pidf("<STATUS> <Basic>OPEN</Basic>\n</STATUS>"), PRESENCE_ONLINE, ""},
        {"open and busy", pidf(open + "<rpid:busy/>"), PRESENCE_BUSY, ""},
        {"open and busy with blank", pidf(open + "<rpid:busy />"), PRESENCE_BUSY, ""},
        {"open and ep busy", pidf(open + "<ep:busy/>"), PRESENCE_BUSY, ""},
        {"open and on the phone", pidf(open + "<rpid:on-the-phone />"), PRESENCE_BUSY, ""},
        {"open and away", pidf(open + "<rpid:away />"), PRESENCE_OFFLINE, ""},
        {"away wins over busy", pidf(open + "<rpid:busy/><rpid:away/>"), PRESENCE_OFFLINE, ""},
        {"closed", pidf(closed), PRESENCE_OFFLINE, ""},
        {"closed and busy", pidf(closed + "<rpid:busy/>"), PRESENCE_BUSY, ""},
        {"no status", pidf("<tuple id=\"a\"></tuple>"), PRESENCE_OFFLINE, ""},
        {"basic not directly in status", pidf("<status><x><basic>open</basic></x></status>"),
         PRESENCE_OFFLINE, ""},
        {"first note", pidf(open + "<note>At lunch</note><note>second</note>"), PRESENCE_ONLINE,
         "At lunch"},
        {"note cut at 63", pidf("<note>" + std::string(80, 'n') + "</note>"), PRESENCE_OFFLINE,
         "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
        {"empty body", "", PRESENCE_OFFLINE, ""},
    };
    for (const PidfCase& c : cases) {
        presence_doc doc;
        // Junk instead of zeros: a field the reader forgot to set would show up as a wrong state
        // or a note full of 0x55, including for the empty body.
        memset(&doc, 0x55, sizeof(doc));
        // An empty body is no error either; it returns 0 and reads as offline with an empty note.
        ASSERT_EQ(0, presence_doc_read(c.body.data(), c.body.size(), &doc)) << c.name;
        EXPECT_EQ(c.state, doc.state) << c.name;
        EXPECT_STREQ(c.note, doc.note) << c.name;
    }
}

// A declaration is refused wherever the cases place it: with an internal subset, in small letters,
// or as a bare ENTITY inside the root. The refusal applies to the whole body, even though each of
// them also holds a readable open status.
TEST(PresenceDoc, RefusesDoctypeAndEntityDeclarationsWithoutTouchingTheResult)
{
    const std::string bodies[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE presence [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<presence><note>&x;</note><status><basic>open</basic></status></presence>",
        "<!doctype presence><presence><status><basic>open</basic></status></presence>",
        "<presence><!ENTITY a \"b\"><status><basic>open</basic></status></presence>",
    };
    for (const std::string& b : bodies) {
        // Starts from values that none of the bodies would produce, so a partial write before the
        // refusal is noticed.
        presence_doc doc = {PRESENCE_BUSY, "kept"};
        EXPECT_EQ(EBADMSG, presence_doc_read(b.data(), b.size(), &doc)) << b;
        EXPECT_EQ(PRESENCE_BUSY, doc.state) << b;
        EXPECT_STREQ("kept", doc.note) << b;
    }
    // A missing result struct is a caller's error and has its own code, apart from the EBADMSG for
    // a bad body.
    EXPECT_EQ(EINVAL, presence_doc_read("x", 1, nullptr));
}

// Uses plain numbers so that renumbering the states breaks the test. Values on either side of the
// range, 4 and -1, fall back to the same name as 0.
TEST(PresenceDoc, StateNames)
{
    EXPECT_STREQ("Unknown", presence_state_name(0));
    EXPECT_STREQ("Online", presence_state_name(1));
    EXPECT_STREQ("Offline", presence_state_name(2));
    EXPECT_STREQ("Busy", presence_state_name(3));
    EXPECT_STREQ("Unknown", presence_state_name(4));
    EXPECT_STREQ("Unknown", presence_state_name(-1));
}

// Prints into a buffer and returns a copy. The text is taken from the start of buf up to end,
// since writing moves the buffer's position past what was written.
std::string printed(const char* aor, int status)
{
    mbuf* mb = mbuf_alloc(512);
    EXPECT_EQ(0, presence_doc_print(mb, aor, status));
    std::string s(reinterpret_cast<const char*>(mb->buf), mb->end);
    // The string owns its own copy by now, so the buffer can be released.
    mem_deref(mb);
    return s;
}

// Compared byte for byte, CRLF line ends and fixed ids included. The address appears twice, as the
// entity attribute and as the contact.
TEST(PresenceDoc, PrintsTheFixedDocument)
{
    const std::string want = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
                             "<presence xmlns=\"urn:ietf:params:xml:ns:pidf\"\r\n"
                             "    xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\"\r\n"
                             "    xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\"\r\n"
                             "    entity=\"sip:alice@127.0.0.1\">\r\n"
                             "  <dm:person id=\"p4159\">\r\n"
                             "    <rpid:activities/>\r\n"
                             "  </dm:person>\r\n"
                             "  <tuple id=\"t4109\">\r\n"
                             "    <status>\r\n"
                             "      <basic>open</basic>\r\n"
                             "    </status>\r\n"
                             "    <contact>sip:alice@127.0.0.1</contact>\r\n"
                             "  </tuple>\r\n"
                             "</presence>\r\n";
    EXPECT_EQ(want, printed("sip:alice@127.0.0.1", 1));

    // Status 2, offline, differs from the document above in its basic value; only that part is
    // checked here.
    const std::string closed = printed("sip:alice@127.0.0.1", 2);
    EXPECT_NE(std::string::npos, closed.find("<basic>closed</basic>"));

    // The document reads back as what it says.
    presence_doc doc;
    // The empty activities element carries neither busy nor away, so the open status alone decides
    // and the reader gives online.
    ASSERT_EQ(0, presence_doc_read(want.data(), want.size(), &doc));
    EXPECT_EQ(PRESENCE_ONLINE, doc.state);
}

// Quote, angle brackets and ampersand must be escaped in both places. A raw quote would end the
// entity attribute early, and a raw < or & would make the document malformed.
TEST(PresenceDoc, EscapesTheAddressOfRecord)
{
    const std::string s = printed("sip:a\"b<c>&d@h", 1);
    EXPECT_NE(std::string::npos, s.find("entity=\"sip:a&quot;b&lt;c&gt;&amp;d@h\">"));
    EXPECT_NE(std::string::npos, s.find("<contact>sip:a&quot;b&lt;c&gt;&amp;d@h</contact>"));
}

// Puts dialog elements inside a dialog-info root. An empty argument leaves a root without dialogs,
// which is a case of its own below.
std::string dlginfo(const std::string& dialogs)
{
    return "<?xml version=\"1.0\"?>\n<dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" "
           "version=\"1\" state=\"full\" entity=\"sip:bob@example.com\">\n" +
           dialogs + "</dialog-info>\n";
}

// One body with the four values it must give; an empty identity or display means none was found.
struct DlgCase
{
    const char* name;
    std::string body;
    int state;
    int direction;
    const char* identity;
    const char* display;
};

// Identity and display come from the remote part of the first dialog; a local identity is not a
// substitute. Element names, the display attribute's name and the state word match in either case,
// but the direction value must be in small letters: "Initiator" gives no direction.
TEST(DialogInfoDoc, ReadsStateDirectionAndRemoteIdentity)
{
    const std::string confirmed =
        "<dialog id=\"1\" direction=\"recipient\"><state>confirmed</state>"
        "<local><identity display=\"Bob\">sip:bob@example.com</identity></local>"
        "<remote><identity display=\"Carol C\">sip:carol@example.com</identity></remote>"
        "</dialog>";
    // State does not depend on the state element alone: the word early inside a remote address
    // turns a confirmed dialog into early. With no state word, a dialog-info root gives terminated
    // and other content gives unknown. The long texts are cut at 63 characters, so the identity
    // keeps "sip:" and 59 of its 70 letters.
    const DlgCase cases[] = {
        {"confirmed recipient", dlginfo(confirmed), DIALOG_CONFIRMED, DIALOG_DIR_RECIPIENT,
         "sip:carol@example.com", "Carol C"},
        {"early initiator",
         dlginfo("<dialog id=\"1\" direction=\"initiator\"><state>early</state>"
                 "<remote><identity>sip:x@h</identity></remote></dialog>"),
         DIALOG_EARLY, DIALOG_DIR_INITIATOR, "sip:x@h", ""},
        {"confirmed with early in the identity",
         dlginfo("<dialog id=\"1\"><state>confirmed</state>"
                 "<remote><identity>sip:early-bird@h</identity></remote></dialog>"),
         DIALOG_EARLY, DIALOG_DIR_NONE, "sip:early-bird@h", ""},
        {"terminated", dlginfo("<dialog id=\"1\"><state>terminated</state></dialog>"),
         DIALOG_TERMINATED, DIALOG_DIR_NONE, "", ""},
        {"root element only", dlginfo(""), DIALOG_TERMINATED, DIALOG_DIR_NONE, "", ""},
        {"not dialog-info, no word", "<presence><note>hi</note></presence>", DIALOG_UNKNOWN,
         DIALOG_DIR_NONE, "", ""},
        {"not XML at all, no word", "hello", DIALOG_UNKNOWN, DIALOG_DIR_NONE, "", ""},
        {"direction with capital letter",
         dlginfo("<dialog id=\"1\" direction=\"Initiator\"><state>confirmed</state></dialog>"),
         DIALOG_CONFIRMED, DIALOG_DIR_NONE, "", ""},
        {"element names in capitals",
         "<DIALOG-INFO><Dialog direction=\"recipient\"><STATE>Confirmed</STATE>"
         "<REMOTE><IDENTITY Display=\"Z\">sip:z@h</IDENTITY></REMOTE></Dialog></DIALOG-INFO>",
         DIALOG_CONFIRMED, DIALOG_DIR_RECIPIENT, "sip:z@h", "Z"},
        {"only the first dialog",
         dlginfo("<dialog id=\"1\" direction=\"initiator\"><state>confirmed</state>"
                 "<remote><identity>sip:first@h</identity></remote></dialog>"
                 "<dialog id=\"2\" direction=\"recipient\">"
                 "<remote><identity>sip:second@h</identity></remote></dialog>"),
         DIALOG_CONFIRMED, DIALOG_DIR_INITIATOR, "sip:first@h", ""},
        {"identity outside remote is not taken",
         dlginfo("<dialog id=\"1\"><state>confirmed</state>"
                 "<local><identity>sip:me@h</identity></local></dialog>"),
         DIALOG_CONFIRMED, DIALOG_DIR_NONE, "", ""},
        {"texts cut at 63",
         dlginfo("<dialog id=\"1\"><state>confirmed</state><remote><identity display=\"" +
                 std::string(70, 'd') + "\">sip:" + std::string(70, 'i') +
                 "@h</identity></remote></dialog>"),
         DIALOG_CONFIRMED, DIALOG_DIR_NONE,
         "sip:iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
         "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},
        {"cut off document keeps what was read",
         "<dialog-info><dialog direction=\"recipient\"><state>confirmed</state>"
         "<remote><identity>sip:cut@h</identity></remote><broken",
         DIALOG_CONFIRMED, DIALOG_DIR_RECIPIENT, "sip:cut@h", ""},
        {"character references are plain text",
         dlginfo("<dialog id=\"1\"><state>confirmed</state>"
                 "<remote><identity display=\"A &amp; B\">sip:a&#64;h</identity></remote>"
                 "</dialog>"),
         DIALOG_CONFIRMED, DIALOG_DIR_NONE, "sip:a@h", "A & B"},
    };
    for (const DlgCase& c : cases) {
        dialog_info_doc doc;
        memset(&doc, 0x55, sizeof(doc));
        // Reading succeeds for each case, also for text that is not XML and for a document that
        // breaks off: what was read up to the break is kept.
        ASSERT_EQ(0, dialog_info_doc_read(c.body.data(), c.body.size(), &doc)) << c.name;
        EXPECT_EQ(c.state, doc.state) << c.name;
        EXPECT_EQ(c.direction, doc.direction) << c.name;
        EXPECT_STREQ(c.identity, doc.remote_identity) << c.name;
        EXPECT_STREQ(c.display, doc.remote_display) << c.name;
    }
}

// A NOTIFY body must neither read local files nor grow without bound.
TEST(DialogInfoDoc, RefusesDoctypeAndEntitiesWithoutTouchingTheResult)
{
    // Nested entities: l0 is "lol" and each later one is three times the one before, so expanding
    // l9 would give 3^9 = 19683 copies, 59049 bytes, from a short body.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; i++)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + std::string("&l") +
                  std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" +
                  std::to_string(i - 1) + ";\">";
    laughs += "]><dialog-info><dialog><state>confirmed</state><remote><identity>&l9;"
              "</identity></remote></dialog></dialog-info>";
    // The last body has no DOCTYPE at all: a reference to an undeclared entity is enough for
    // refusal, while predefined and numeric references are accepted in the table above.
    const std::string bodies[] = {
        laughs,
        "<?xml version=\"1.0\"?><!DOCTYPE dialog-info SYSTEM \"file:///etc/passwd\">"
        "<dialog-info><dialog><state>early</state></dialog></dialog-info>",
        "<!DOCTYPE dialog-info [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
        "<dialog-info><dialog><remote><identity>&x;</identity></remote></dialog></dialog-info>",
        "<dialog-info><dialog><state>confirmed</state><remote><identity>&undeclared;"
        "</identity></remote></dialog></dialog-info>",
    };
    for (const std::string& b : bodies) {
        // The four fields hold recognisable values, so a reader that stored the state before
        // meeting the bad part would be caught.
        dialog_info_doc doc = {DIALOG_CONFIRMED, DIALOG_DIR_INITIATOR, "keep-id", "keep-dn"};
        EXPECT_EQ(EBADMSG, dialog_info_doc_read(b.data(), b.size(), &doc)) << b;
        EXPECT_EQ(DIALOG_CONFIRMED, doc.state) << b;
        EXPECT_EQ(DIALOG_DIR_INITIATOR, doc.direction) << b;
        EXPECT_STREQ("keep-id", doc.remote_identity) << b;
        EXPECT_STREQ("keep-dn", doc.remote_display) << b;
    }
    EXPECT_EQ(EINVAL, dialog_info_doc_read("x", 1, nullptr));
}

TEST(DialogInfoDoc, StateNames)
{
    EXPECT_STREQ("Unknown", dialog_state_name(0));
    EXPECT_STREQ("Terminated", dialog_state_name(1));
    EXPECT_STREQ("Early", dialog_state_name(2));
    EXPECT_STREQ("Confirmed", dialog_state_name(3));
    EXPECT_STREQ("???", dialog_state_name(4));
}

// The reason as libre decodes it from a Subscription-State header value.
TEST(SubscrWait, ByTerminatedReason)
{
    // Three groups: deactivated and timeout wait 5 seconds, rejected and noresource 3600, and for
    // both a retry-after changes nothing. Probation, giveup and a missing reason wait 300, which
    // retry-after can raise but not lower: 200 stays 300, 900 gives 900. The upper limit is 86400.
    // The value 4294967596 is 2^32 + 300, so arithmetic cut to 32 bits would turn it into 300.
    const struct
    {
        const char* header;
        uint32_t wait;
    } cases[] = {
        {"terminated;reason=deactivated", 5},
        {"terminated;reason=timeout", 5},
        {"terminated;reason=rejected", 3600},
        {"terminated;reason=noresource", 3600},
        {"terminated;reason=probation", 300},
        {"terminated;reason=giveup", 300},
        {"terminated", 300},
        {"terminated;reason=probation;retry-after=299", 300},
        {"terminated;reason=probation;retry-after=200", 300},
        {"terminated;reason=giveup;retry-after=900", 900},
        {"terminated;retry-after=1200", 1200},
        {"terminated;reason=deactivated;retry-after=900", 5},
        {"terminated;reason=rejected;retry-after=60", 3600},
        // Never longer than a day, and never wrapped around to a short wait.
        {"terminated;retry-after=90000", 86400},
        {"terminated;retry-after=4294967596", 86400},
        {"terminated;retry-after=99999999999999999999", 86400},
    };
    for (const auto& c : cases) {
        struct pl hdr;
        // The pl only points at the header's characters and copies nothing; the string literals in
        // the table outlive the decoded result.
        pl_set_str(&hdr, c.header);
        sipevent_substate ss;
        ASSERT_EQ(0, sipevent_substate_decode(&ss, &hdr)) << c.header;
        EXPECT_EQ(c.wait, subscr_wait_substate(&ss)) << c.header;
    }
    // A reason number outside the known ones, with no retry-after, gets the same 300 seconds as a
    // bare "terminated".
    EXPECT_EQ(300u, subscr_wait_reason(-1, nullptr));
}

// The index is the number of failures: the first waits 30 seconds, the second 300, the third 3600,
// and from the fourth on a day. Zero failures also gives a day, so a caller has to count the
// failure before asking.
TEST(SubscrWait, ByFailureCount)
{
    const uint32_t want[] = {86400, 30, 300, 3600, 86400, 86400};
    for (unsigned n = 0; n < sizeof(want) / sizeof(want[0]); n++)
        EXPECT_EQ(want[n], subscr_wait_failures(n)) << n;
    // A very large count stays at the day's limit, so the wait neither grows further nor runs past
    // a table.
    EXPECT_EQ(86400u, subscr_wait_failures(1000000));
}

} // namespace
