/*
 * Checks how extra header values are read out of a decoded SIP INVITE: the answer-after delay, the
 * alert info, the access URL with its mode, and the asserted identity. Message wraps the header
 * lines of a case in a minimal request and lets libre decode it; the extras decoder then fills one
 * record, which is compared field by field. Further tests call the parameter and Access-URL
 * parsers directly and look at the warning printed for an identity that cannot be decoded.
 */
#include "engine/ua/sipmsg_extras.h"
#include "tests/support/PrintCapture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Copies the text by its length, since a pl has no terminating zero. A null pl gives an empty
// string, because building a std::string from a null pointer is undefined. Absent and empty values
// therefore look the same in the comparisons.
std::string str(const struct pl& pl)
{
    return pl.p ? std::string(pl.p, pl.l) : std::string();
}

// A received INVITE decoded by libre, with the given extra header lines.
class Message
{
  public:
    // Takes zero or more complete header lines, each with its own CRLF. They are pasted in front
    // of Content-Length, so a missing line end would merge the last one with it.
    explicit Message(const std::string& headers)
    {
        std::string text = "INVITE sip:vorn@127.0.0.1 SIP/2.0\r\n"
                           "Via: SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bK-1\r\n"
                           "From: <sip:peer@127.0.0.1>;tag=1\r\n"
                           "To: <sip:vorn@127.0.0.1>\r\n"
                           "Call-ID: extras@127.0.0.1\r\n"
                           "CSeq: 1 INVITE\r\n" +
                           headers + "Content-Length: 0\r\n\r\n";
        mb_ = mbuf_alloc(text.size());
        mbuf_write_str(mb_, text.c_str());
        // The write moved the position to the end; decoding starts at the position.
        mb_->pos = 0;
        // When decoding fails msg_ stays null, so a test has to check err() before it uses msg().
        err_ = sip_msg_decode(&msg_, mb_);
    }
    // Header values of a libre message point into the text buffer, so a Message has to outlive the
    // reads of what was decoded from it. Releasing a null pointer is harmless, which covers a
    // failed decode.
    ~Message()
    {
        mem_deref(msg_);
        mem_deref(mb_);
    }
    int err() const { return err_; }
    const struct sip_msg* msg() const { return msg_; }

  private:
    struct mbuf* mb_ = nullptr;
    struct sip_msg* msg_ = nullptr;
    int err_ = 0;
};

struct ExtrasCase
{
    const char* name;
    const char* headers;
    // Seconds from answer-after, or -1 when there is no usable value. The value must consist of
    // digits and fit 31 bits: 2147483647 is kept and 2147483648 gives -1. 4294967301 is 2^32 + 5,
    // so a parser that wrapped at 32 bits would wrongly report 5.
    int32_t answerAfter;
    // The whole header value, with brackets, parameters and commas kept. Of several lines the last
    // one counts; empty means there was none.
    const char* alertInfo;
    // The text between the angle brackets. It stays empty when the brackets are missing, empty or
    // not closed.
    const char* accessUrl;
    // 0 for a missing, empty or unknown mode, 1 for passive and 2 for active, in any letter case.
    // The first mode parameter decides, so an empty one followed by active still gives 0.
    int accessUrlMode;
    const char* paiUri; // nullptr: pai_set is false
};

void PrintTo(const ExtrasCase& c, std::ostream* os)
{
    *os << c.name;
}

class Extras : public ::testing::TestWithParam<ExtrasCase>
{
};

TEST_P(Extras, ReadInMessageOrder)
{
    const ExtrasCase& c = GetParam();
    Message m(c.headers);
    // A malformed extra header must not make the message itself fail, and without a message the
    // checks below would have nothing to read.
    ASSERT_EQ(0, m.err()) << "libre must decode the whole message";

    // Left uninitialised, so the cases that expect -1, empty text or no identity also need the
    // decoder to set its defaults.
    struct sipmsg_extras ex;
    sipmsg_extras_decode(&ex, m.msg());

    EXPECT_EQ(c.answerAfter, ex.answer_after);
    EXPECT_EQ(c.alertInfo, str(ex.alert_info));
    EXPECT_EQ(c.accessUrl, str(ex.access_url.uri));
    EXPECT_EQ(c.accessUrlMode, ex.access_url.mode);
    // Compared as two booleans first, because the identity's address has a meaning only when the
    // flag is set.
    EXPECT_EQ(c.paiUri != nullptr, ex.pai_set);
    if (c.paiUri) {
        EXPECT_EQ(c.paiUri, str(ex.pai.auri));
    }
}

// Later headers overwrite earlier ones, and a line with commas is read by element and then once
// more as a whole. For "<sip:pbx>;answer-after=0, <sip:ui>" the last element alone would give -1,
// but the whole line read after it gives 0. Likewise "<tel:+100>, <sip:100@pbx>" ends with
// tel:+100, the first address of the whole line. A later Call-Info without the parameter resets
// the delay to -1, whereas a malformed Access-URL or identity keeps the earlier value.
INSTANTIATE_TEST_SUITE_P(
    Headers, Extras,
    ::testing::Values(
        ExtrasCase{"nothing", "", -1, "", "", 0, nullptr},
        ExtrasCase{"answer_after_0", "Call-Info: <sip:pbx>;answer-after=0\r\n", 0, "", "", 0,
                   nullptr},
        ExtrasCase{"answer_after_capitals", "Call-Info: <sip:pbx>;Answer-After=5\r\n", 5, "", "", 0,
                   nullptr},
        ExtrasCase{"answer_after_blanks", "Call-Info: <sip:pbx> ; answer-after = 7 ;x=1\r\n", 7, "",
                   "", 0, nullptr},
        ExtrasCase{"answer_after_without_semicolon", "Call-Info: Answer-After=3\r\n", 3, "", "", 0,
                   nullptr},
        ExtrasCase{"call_info_without_parameter", "Call-Info: <sip:pbx>;purpose=info\r\n", -1, "",
                   "", 0, nullptr},
        ExtrasCase{"whole_line_read_last", "Call-Info: <sip:pbx>;answer-after=0, <sip:ui>\r\n", 0,
                   "", "", 0, nullptr},
        ExtrasCase{"later_line_overwrites",
                   "Call-Info: <sip:pbx>;answer-after=0\r\nCall-Info: <sip:ui>\r\n", -1, "", "", 0,
                   nullptr},
        ExtrasCase{"later_element_overwrites",
                   "Call-Info: <sip:ui>;answer-after=9\r\nCall-Info: <sip:a>, <sip:b>\r\n", -1, "",
                   "", 0, nullptr},
        // A peer must not make the phone answer at once with a malformed value.
        ExtrasCase{"answer_after_word", "Call-Info: <sip:pbx>;answer-after=soon\r\n", -1, "", "", 0,
                   nullptr},
        ExtrasCase{"answer_after_digits_and_letters", "Call-Info: <sip:pbx>;answer-after=5s\r\n",
                   -1, "", "", 0, nullptr},
        ExtrasCase{"answer_after_negative", "Call-Info: <sip:pbx>;answer-after=-1\r\n", -1, "", "",
                   0, nullptr},
        // The first answer-after counts, even when its value is empty.
        ExtrasCase{"answer_after_empty_then_valid",
                   "Call-Info: <sip:pbx>;answer-after=;answer-after=4\r\n", -1, "", "", 0, nullptr},
        ExtrasCase{"answer_after_first_of_two",
                   "Call-Info: <sip:pbx>;answer-after=2;answer-after=4\r\n", 2, "", "", 0, nullptr},
        ExtrasCase{"access_url_first_mode_counts", "Access-URL: <sip:portal>;mode=;mode=active\r\n",
                   -1, "", "sip:portal", 0, nullptr},
        ExtrasCase{"answer_after_largest", "Call-Info: <sip:pbx>;answer-after=2147483647\r\n",
                   2147483647, "", "", 0, nullptr},
        ExtrasCase{"answer_after_2_31", "Call-Info: <sip:pbx>;answer-after=2147483648\r\n", -1, "",
                   "", 0, nullptr},
        ExtrasCase{"answer_after_beyond_32_bits",
                   "Call-Info: <sip:pbx>;answer-after=4294967301\r\n", -1, "", "", 0, nullptr},
        ExtrasCase{"alert_info_line_of_two", "Alert-Info: <http://a/ring1>, <http://b/ring2>\r\n",
                   -1, "<http://a/ring1>, <http://b/ring2>", "", 0, nullptr},
        ExtrasCase{"alert_info_second_line",
                   "Alert-Info: <http://a/ring1>\r\nAlert-Info: <http://b/ring2>\r\n", -1,
                   "<http://b/ring2>", "", 0, nullptr},
        ExtrasCase{"alert_info_one", "Alert-Info: <file://Bellcore-dr2>;info=alert-internal\r\n",
                   -1, "<file://Bellcore-dr2>;info=alert-internal", "", 0, nullptr},
        ExtrasCase{"access_url_active", "Access-URL: <sip:portal>;mode=active\r\n", -1, "",
                   "sip:portal", 2, nullptr},
        ExtrasCase{"access_url_passive_any_case", "access-url: <http://x/y?z=1>;mode=Passive\r\n",
                   -1, "", "http://x/y?z=1", 1, nullptr},
        ExtrasCase{"access_url_no_mode", "Access-URL: <http://portal>\r\n", -1, "", "http://portal",
                   0, nullptr},
        ExtrasCase{"access_url_unknown_mode", "Access-URL: <http://portal>;mode=loud\r\n", -1, "",
                   "http://portal", 0, nullptr},
        ExtrasCase{"access_url_not_split_at_commas", "Access-URL: <http://a,b>;mode=active\r\n", -1,
                   "", "http://a,b", 2, nullptr},
        // A malformed Access-URL loses the URL only, the message stays.
        ExtrasCase{"access_url_without_brackets", "Access-URL: http://portal;mode=active\r\n", -1,
                   "", "", 0, nullptr},
        ExtrasCase{"access_url_empty_brackets", "Access-URL: <>;mode=active\r\n", -1, "", "", 0,
                   nullptr},
        ExtrasCase{"access_url_unclosed", "Access-URL: <http://portal\r\n", -1, "", "", 0, nullptr},
        ExtrasCase{"access_url_malformed_later_keeps_earlier",
                   "Access-URL: <http://good>;mode=passive\r\nAccess-URL: nonsense\r\n", -1, "",
                   "http://good", 1, nullptr},
        ExtrasCase{"access_url_malformed_rest_still_read",
                   "Access-URL: nonsense\r\nCall-Info: <sip:pbx>;answer-after=2\r\nAlert-Info: "
                   "<http://r>\r\n"
                   "P-Asserted-Identity: <sip:100@pbx>\r\n",
                   2, "<http://r>", "", 0, "sip:100@pbx"},
        ExtrasCase{"pai", "P-Asserted-Identity: \"Desk\" <sip:100@pbx>\r\n", -1, "", "", 0,
                   "sip:100@pbx"},
        ExtrasCase{"pai_second_line",
                   "P-Asserted-Identity: <sip:100@pbx>\r\nP-Asserted-Identity: <tel:+100>\r\n", -1,
                   "", "", 0, "tel:+100"},
        ExtrasCase{"pai_elements_then_whole_line",
                   "P-Asserted-Identity: <tel:+100>, <sip:100@pbx>\r\n", -1, "", "", 0, "tel:+100"},
        ExtrasCase{"pai_bad_keeps_earlier",
                   "P-Asserted-Identity: <sip:100@pbx>\r\nP-Asserted-Identity: garbage text\r\n",
                   -1, "", "", 0, "sip:100@pbx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtrasWarnings, UndecodablePaiIsReportedAndIgnored)
{
    // Has to exist before the decoder runs, or the warning would be printed uncaptured.
    PrintCapture capture;
    // The bad identity stands first, so the Alert-Info shows that reading goes on after it.
    Message m("P-Asserted-Identity: garbage text\r\nAlert-Info: <http://r>\r\n");
    ASSERT_EQ(0, m.err());
    struct sipmsg_extras ex;
    sipmsg_extras_decode(&ex, m.msg());

    EXPECT_FALSE(ex.pai_set);
    EXPECT_EQ("<http://r>", str(ex.alert_info)); // the rest is still read
    EXPECT_TRUE(capture.Contains("Failed to decode P-Asserted-Identity value (ignored)\n"));
}

// The name is found in any letter case and needs no semicolon before it. Blanks around the equal
// sign are skipped, and the value ends at a blank or a semicolon: "<sip:x>answer-after = 12 more"
// gives 12. A name without an equal sign counts as not found, while an equal sign with nothing
// behind it is found with an empty value. The first match decides even then.
TEST(ExtrasParsers, ParameterAnywhere)
{
    struct Case
    {
        const char* text;
        const char* name;
        int err;
        // Null where the lookup fails and no value is compared; an empty string is a real
        // expectation.
        const char* value;
    } cases[] = {
        {"Answer-After=3", "Answer-After", 0, "3"},
        {"<sip:x>answer-after = 12 more", "Answer-After", 0, "12"},
        {"x;ANSWER-AFTER=\t9;y", "answer-after", 0, "9"},
        {"answer-after", "answer-after", ENOENT, nullptr},
        {"answer-after=", "answer-after", 0, ""},
        {"answer-after= ;answer-after=1", "answer-after", 0, ""},
        {"answer-after=5;answer-after=1", "answer-after", 0, "5"},
        {"", "answer-after", ENOENT, nullptr},
    };
    for (const Case& c : cases) {
        // The initialiser applies to val alone; text gets its value on the next line.
        struct pl text, val = PL_INIT;
        pl_set_str(&text, c.text);
        EXPECT_EQ(c.err, msg_param_decode_any(&text, c.name, &val)) << c.text;
        if (c.value) {
            EXPECT_EQ(c.value, str(val)) << c.text;
        }
    }
}

// The steps build on each other: the first decode fills the record, and the two failing ones must
// leave that URL in place. EINVAL means the right header with a malformed value, ENOENT a
// different header.
TEST(ExtrasParsers, AccessUrlDecodeRefusesOtherHeadersAndKeepsTheRecordOnError)
{
    struct sipmsg_access_url au;
    struct pl name, val;
    pl_set_str(&val, "<http://p>;mode=active");
    pl_set_str(&name, "Access-URL");
    // Must succeed, since the later comparisons expect the URL stored here.
    ASSERT_EQ(0, access_url_decode(&au, &name, &val));
    EXPECT_EQ("http://p", str(au.uri));
    EXPECT_EQ(ACCESS_URL_MODE_ACTIVE, au.mode);

    pl_set_str(&val, "no brackets");
    EXPECT_EQ(EINVAL, access_url_decode(&au, &name, &val));
    EXPECT_EQ("http://p", str(au.uri));

    // One letter longer than the real name, so a comparison by prefix would accept it. The value
    // is valid, which leaves the name as the only reason to refuse.
    pl_set_str(&name, "Access-URLs");
    pl_set_str(&val, "<http://q>");
    EXPECT_EQ(ENOENT, access_url_decode(&au, &name, &val));
    EXPECT_EQ("http://p", str(au.uri));
}

} // namespace
