// Account text decoding: parameters, codec list, STUN server, credentials.

#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

#include "engine/ua/account.h"
#include "engine/ua/aucodec.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/ReLoop.h"

namespace {

// The braces zero all fields that are not set below. The name is kept as a pointer, so the string
// must live as long as the codec is registered.
struct aucodec make_codec(const char* name, uint32_t srate, uint8_t ch)
{
    struct aucodec ac
    {
    };
    ac.name = name;
    ac.srate = srate;
    ac.ch = ch;
    return ac;
}

// Codecs registered for the whole program, in this order.
class AccountTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The registry links the codecs themselves, not copies, so they, their names and the
        // library must outlast every test. Static locals do.
        static ReLibrary re;
        static std::vector<std::string> names;
        static struct aucodec base[] = {
            make_codec("PCMU", 8000, 1),  make_codec("PCMA", 8000, 1), make_codec("opus", 48000, 2),
            make_codec("opus", 48000, 1), make_codec("G722", 8000, 1),
        };
        static struct aucodec extra[20];
        // The framework can run this more than once in a process, for example when tests are
        // repeated. Registering a codec that is already linked would damage the list.
        if (codecs_registered)
            return;
        for (auto& ac : base)
            aucodec_register(&ac);
        // Short strings keep their characters inside the string object. If the vector grew and
        // moved them, the name pointers already stored in the codecs would dangle.
        names.reserve(20);
        for (int i = 0; i < 20; ++i) {
            names.push_back("X" + std::to_string(i));
            extra[i] = make_codec(names.back().c_str(), 8000, 1);
            aucodec_register(&extra[i]);
        }
        codecs_registered = true;
    }

    // For texts that must decode. The account is remembered and released in TearDown, so tests do
    // not free it; after a failure the remembered pointer is null, which mem_deref accepts.
    struct account* alloc(const std::string& text, const char* pass = nullptr)
    {
        struct account* acc = nullptr;
        int err = account_alloc(&acc, text.c_str(), pass);
        EXPECT_EQ(0, err) << text;
        accounts_.push_back(acc);
        return acc;
    }

    void TearDown() override
    {
        for (auto* acc : accounts_)
            mem_deref(acc);
    }

    static bool codecs_registered;
    std::vector<struct account*> accounts_;
};

bool AccountTest::codecs_registered = false;

// Writes each codec as name/rate/channels, the form that the account parameter uses. An account
// without a list of its own yields the codecs of the whole program.
std::vector<std::string> codec_names(const struct account* acc)
{
    std::vector<std::string> out;
    for (struct le* le = account_aucodecl(acc)->head; le; le = le->next) {
        const auto* ac = static_cast<const struct aucodec*>(le->data);
        out.push_back(std::string(ac->name) + "/" + std::to_string(ac->srate) + "/" +
                      std::to_string(ac->ch));
    }
    return out;
}

TEST_F(AccountTest, DecodesUriAorAndDefaults)
{
    struct account* acc = alloc("\"Alice A\" <sip:alice@pbx.test:5070;transport=tcp>", "pw");
    ASSERT_TRUE(acc);

    // The address of record keeps the port but loses the display name and the transport, which
    // stays in the parsed URI.
    EXPECT_STREQ("sip:alice@pbx.test:5070", account_aor(acc));
    EXPECT_STREQ("Alice A", account_dispname(acc));
    EXPECT_EQ(0, pl_strcmp(&account_luri(acc)->params, ";transport=tcp"));
    EXPECT_FALSE(pl_isset(&account_luri(acc)->password));
    EXPECT_EQ(20u, account_ptime(acc));
    // The default interval is not one fixed number: it lies between 3600 s and 255 s above that.
    EXPECT_GE(account_regint(acc), 3600u);
    EXPECT_LE(account_regint(acc), 3855u);
    EXPECT_EQ(ANSWERMODE_MANUAL, account_answermode(acc));
    EXPECT_EQ(DTMF_FORMAT_RFC2833, account_dtmf_tx_format(acc));
    // Without an auth_user parameter the user part of the URI is used.
    EXPECT_STREQ("alice", acc->auth_user);
    EXPECT_STREQ("pw", acc->auth_pass);
}

TEST_F(AccountTest, ParametersAfterTheUri)
{
    // Here "outbound" fills the first proxy slot and "outbound2" the second. EARLY is in capitals
    // to show that letter case does not matter.
    struct account* acc = alloc("<sip:bob@10.0.0.1>;regint=0;regq=0.5;answer_any=1;"
                                "dtmf_tx_format=257;outbound=sip:10.0.0.2;outbound2=sip:10.0.0.3;"
                                "sipnat=x;auth_user=authbob;answermode=EARLY;ptime=30;"
                                "rtpkeep=zero");
    ASSERT_TRUE(acc);

    EXPECT_EQ(0u, account_regint(acc));
    EXPECT_STREQ("0.5", acc->regq);
    EXPECT_EQ(1u, acc->answer_any);
    EXPECT_EQ(1, account_dtmf_tx_format(acc)); // the low 8 bits of 257
    EXPECT_STREQ("sip:10.0.0.2", account_outbound(acc, 0));
    EXPECT_STREQ("sip:10.0.0.3", account_outbound(acc, 1));
    EXPECT_STREQ("x", acc->sipnat);
    EXPECT_STREQ("authbob", acc->auth_user);
    EXPECT_EQ(ANSWERMODE_EARLY, account_answermode(acc));
    EXPECT_EQ(30u, account_ptime(acc));
    EXPECT_STREQ("zero", account_rtpkeep(acc));
}

TEST_F(AccountTest, Outbound1WinsOverOutbound)
{
    struct account* acc = alloc("<sip:bob@10.0.0.1>;outbound=sip:10.0.0.9;outbound1=sip:10.0.0.2");
    ASSERT_TRUE(acc);
    // The value of outbound1 is used although outbound comes first in the text.
    EXPECT_STREQ("sip:10.0.0.2", account_outbound(acc, 0));
    EXPECT_EQ(nullptr, account_outbound(acc, 1));
}

TEST_F(AccountTest, UnknownAnswerModeLogsAndStaysManual)
{
    // The message is printed while the text is decoded, so the capture must exist before the
    // account does.
    EnginePrintCapture cap;
    struct account* acc = alloc("<sip:bob@10.0.0.1>;answermode=later");
    ASSERT_TRUE(acc);
    // A mode that is not known does not make the account fail; the default stays.
    EXPECT_EQ(ANSWERMODE_MANUAL, account_answermode(acc));
    EXPECT_EQ(1u, cap.count("answermode: unknown (later)"));
}

TEST_F(AccountTest, CodecListsByNameRateAndChannels)
{
    // The list may be parted by commas or blanks, names match in any letter case, and the result
    // follows the order of the parameter and not that of registration. Names that are not found
    // drop out without affecting the rest.
    struct
    {
        const char* value;
        std::vector<std::string> expected;
    } cases[] = {
        {"PCMU,PCMA", {"PCMU/8000/1", "PCMA/8000/1"}},
        {"pcma pcmu", {"PCMA/8000/1", "PCMU/8000/1"}},
        {"opus/48000/2", {"opus/48000/2"}},
        {"opus/48000/1", {"opus/48000/1"}},
        {"opus", {}}, // a bare name means 8000 Hz mono
        {"G722,nosuch,PCMU", {"G722/8000/1", "PCMU/8000/1"}},
    };

    for (const auto& c : cases) {
        EnginePrintCapture cap;
        struct account* acc = alloc(std::string("<sip:bob@10.0.0.1>;audio_codecs=") + c.value);
        ASSERT_TRUE(acc);
        if (c.expected.empty()) {
            // Nothing found: the account falls back to every codec.
            EXPECT_EQ(0u, acc->acc) << c.value;
            // Compares the list pointers: the account hands out the program's own list, not a
            // copy.
            EXPECT_EQ(aucodec_list(), account_aucodecl(acc));
        } else {
            EXPECT_EQ(c.expected, codec_names(acc)) << c.value;
        }
    }
}

TEST_F(AccountTest, MissingCodecIsLoggedAndSkipped)
{
    EnginePrintCapture cap;
    struct account* acc = alloc("<sip:bob@10.0.0.1>;audio_codecs=nosuch/16000/2,PCMU");
    ASSERT_TRUE(acc);
    EXPECT_EQ(std::vector<std::string>{"PCMU/8000/1"}, codec_names(acc));
    EXPECT_EQ(1u, cap.count("audio codec not found: nosuch/16000/2"));
}

TEST_F(AccountTest, CodecListIsCutAtSixteen)
{
    std::string value;
    // Builds "X0,X1,...,X19", four names more than an account takes.
    for (int i = 0; i < 20; ++i)
        value += (i ? "," : "") + std::string("X") + std::to_string(i);

    struct account* acc = alloc("<sip:bob@10.0.0.1>;audio_codecs=" + value);
    ASSERT_TRUE(acc);
    auto names = codec_names(acc);
    // The first sixteen are kept in order, so X15 is the last; the others are dropped and decoding
    // still succeeds.
    ASSERT_EQ(16u, names.size());
    EXPECT_EQ("X0/8000/1", names.front());
    EXPECT_EQ("X15/8000/1", names.back());
}

TEST_F(AccountTest, WithoutCodecParameterEveryCodecInOrder)
{
    struct account* acc = alloc("<sip:bob@10.0.0.1>");
    ASSERT_TRUE(acc);
    EXPECT_EQ(aucodec_list(), account_aucodecl(acc));
    // A null account gives the full list too.
    EXPECT_EQ(aucodec_list(), account_aucodecl(nullptr));
    auto names = codec_names(acc);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ("PCMU/8000/1", names[0]);
    EXPECT_EQ("PCMA/8000/1", names[1]);
}

TEST_F(AccountTest, StunServerCredentials)
{
    struct account* acc =
        alloc("<sip:carol@10.0.0.1>;medianat=stun;stunserver=stun:stun.test:3479", "secret");
    ASSERT_TRUE(acc);
    // The STUN URI names no user, so the account's own user and password are taken.
    EXPECT_STREQ("carol", acc->stun_user);
    EXPECT_STREQ("secret", acc->stun_pass);
    EXPECT_STREQ("stun.test", acc->stun_host);
    EXPECT_EQ(3479, acc->stun_port);

    struct account* own = alloc("<sip:carol@10.0.0.1>;medianat=stun;"
                                "stunserver=stun:su:sp@stun.test");
    ASSERT_TRUE(own);
    EXPECT_STREQ("su", own->stun_user);
    EXPECT_STREQ("sp", own->stun_pass);
    // Zero means that the text gave no port.
    EXPECT_EQ(0, own->stun_port);

    struct account* none = alloc("<sip:carol@10.0.0.1>;medianat=stun");
    ASSERT_TRUE(none);
    // Without a stunserver parameter the host of the account's own address is asked.
    EXPECT_STREQ("10.0.0.1", none->stun_host);
}

TEST_F(AccountTest, FailuresAndEmptyPassword)
{
    struct account* acc = nullptr;
    EnginePrintCapture cap;

    // Calls account_alloc directly because alloc() treats an error as a test failure. acc is
    // checked once at the end: none of the failed calls may have set it.
    EXPECT_EQ(EINVAL, account_alloc(&acc, nullptr, nullptr));
    EXPECT_NE(0, account_alloc(&acc, "not an address <", nullptr));
    EXPECT_EQ(1u, cap.count("invalid SIP address: `not an address <'"));
    EXPECT_EQ(EINVAL, account_alloc(&acc, "<sip:a@10.0.0.1>;medianat=stun;stunserver=turn:x.test",
                                    nullptr));
    EXPECT_EQ(1u, cap.count("unknown scheme: turn"));
    EXPECT_EQ(nullptr, acc);

    struct account* nopass = alloc("<sip:a@10.0.0.1>", "");
    ASSERT_TRUE(nopass);
    // An empty password is stored as null, the same as none at all.
    EXPECT_EQ(nullptr, nopass->auth_pass);
    // The challenge is still answered: the user and an empty password.
    char *user = nullptr, *pass = nullptr;
    ASSERT_EQ(0, account_auth(&user, &pass, "any", nopass));
    EXPECT_STREQ("a", user);
    EXPECT_STREQ("", pass);
    // The caller owns both strings that account_auth hands out.
    mem_deref(user);
    mem_deref(pass);
}

TEST_F(AccountTest, AuthGivesCredentialsForAnyRealm)
{
    struct account* acc = alloc("<sip:a@10.0.0.1>;auth_user=au", "pw");
    ASSERT_TRUE(acc);
    // The realm does not influence the result, not even an empty one.
    for (const char* realm : {"one", "other", ""}) {
        char *user = nullptr, *pass = nullptr;
        ASSERT_EQ(0, account_auth(&user, &pass, realm, acc));
        EXPECT_STREQ("au", user);
        EXPECT_STREQ("pw", pass);
        mem_deref(user);
        mem_deref(pass);
    }
}

TEST_F(AccountTest, TrustedHopsAreRegistrarAndProxies)
{
    struct account* acc = alloc("<sip:a@127.0.0.1:5070>;outbound1=sip:127.0.0.2;"
                                "outbound2=sip:proxy.test:5080");
    ASSERT_TRUE(acc);

    struct
    {
        const char* host;
        uint16_t port;
        bool trusted;
    } cases[] = {
        {"127.0.0.1", 5070, true},   {"127.0.0.1", 5060, false}, // another port on the same host
        {"127.0.0.1", 5071, false},  {"127.0.0.2", 5060, true},  // proxy without port: 5060
        {"127.0.0.2", 5070, false},  {"PROXY.test", 5080, true},
        {"proxy.test", 5060, false}, {"10.9.9.9", 5070, false},
    };
    for (const auto& c : cases) {
        struct pl host;
        pl_set_str(&host, c.host);
        EXPECT_EQ(c.trusted, account_hop_trusted(acc, &host, c.port)) << c.host << ":" << c.port;
    }
}

TEST_F(AccountTest, RegistrarKnownByNameIsRecognisedByItsAnswers)
{
    struct account* acc = alloc("<sip:a@pbx.test:5070>");
    ASSERT_TRUE(acc);
    struct pl ip;
    pl_set_str(&ip, "127.0.0.5");
    // The account knows the registrar by name only, so its numeric address means nothing yet.
    EXPECT_FALSE(account_hop_trusted(acc, &ip, 5070));

    struct sa seen;
    sa_set_str(&seen, "127.0.0.5", 5070);
    account_server_addr_add(acc, &seen);
    account_server_addr_add(acc, &seen); // kept once
    EXPECT_EQ(1u, acc->srv_addrc);
    EXPECT_TRUE(account_hop_trusted(acc, &ip, 5070));
    // An address learned from an answer counts for its own port and no other.
    EXPECT_FALSE(account_hop_trusted(acc, &ip, 5071));

    // A full table drops the oldest address.
    for (int i = 0; i < ACCOUNT_MAX_SERVER_ADDRS; ++i) {
        struct sa other;
        sa_set_str(&other, "127.0.0.6", (uint16_t)(6000 + i));
        account_server_addr_add(acc, &other);
    }
    EXPECT_EQ((uint32_t)ACCOUNT_MAX_SERVER_ADDRS, acc->srv_addrc);
    EXPECT_FALSE(account_hop_trusted(acc, &ip, 5070));
}

} // namespace
