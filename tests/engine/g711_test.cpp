/*
 * Loads the G.711 codec module and drives its PCMU and PCMA records through their encode and
 * decode handlers. The fixture loads the module and looks both codecs up before a test body runs,
 * and unloads afterwards. The length argument goes in as the capacity and comes back as the count
 * written, so tests set it again before reusing it. One test compares all inputs with the
 * converter functions, another uses fixed code words that need no converter.
 */
#include "engine/modules/g711.h"
#include "engine/ua/aucodec.h"
#include "engine/ua/module.h"
#include "tests/support/EnginePrint.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
#include <rem.h>
}

namespace {

class G711 : public ::testing::Test
{
  protected:
    // A failed ASSERT here makes gtest skip the test body, so tests may use pcmu and pcma without
    // a null check. TearDown still runs.
    void SetUp() override
    {
        module_init();
        ASSERT_EQ(0, module_load(nullptr, "g711"));
        pcmu = aucodec_find("PCMU", 8000, 1);
        pcma = aucodec_find("PCMA", 8000, 1);
        ASSERT_NE(nullptr, pcmu);
        ASSERT_NE(nullptr, pcma);
    }
    void TearDown() override { module_close(); }

    // Borrowed from the codec list and not released here. They are for use before module_close,
    // after which a lookup finds neither codec.
    const struct aucodec* pcmu = nullptr;
    const struct aucodec* pcma = nullptr;
};

// Index i holds sample i - 32768, so element 0 is -32768 and element 65535 is 32767. The counter
// is an int because an int16_t can never exceed 32767 and the loop would not end.
std::vector<int16_t> every_sample()
{
    std::vector<int16_t> v;
    for (int s = -32768; s <= 32767; s++)
        v.push_back((int16_t)s);
    return v;
}

} // namespace

TEST_F(G711, RecordsAndRegistrationOrder)
{
    EXPECT_STREQ("g711", exports_g711.name);
    EXPECT_STREQ("audio codec", exports_g711.type);

    // Walks the list from its head, so the comparison fixes the order and also fails if another
    // codec is registered.
    std::vector<std::string> names;
    for (struct le* le = aucodec_list()->head; le; le = le->next)
        names.emplace_back(static_cast<const struct aucodec*>(le->data)->name);
    EXPECT_EQ((std::vector<std::string>{"PCMU", "PCMA"}), names);

    EXPECT_STREQ("0", pcmu->pt);
    EXPECT_STREQ("8", pcma->pt);
    for (const struct aucodec* ac : {pcmu, pcma}) {
        EXPECT_EQ(1u, ac->ch);
        EXPECT_EQ(nullptr, ac->fmtp);
        // With no update handlers there is no codec state to create, which is why the tests pass
        // null as the first argument of ench and dech.
        EXPECT_EQ(nullptr, ac->encupdh);
        EXPECT_EQ(nullptr, ac->decupdh);
        EXPECT_EQ(nullptr, ac->plch);
        EXPECT_NE(nullptr, ac->ench);
        EXPECT_NE(nullptr, ac->dech);
    }
}

// Does not use the fixture, because the capture must exist before module_load prints its lines.
// The upper-case name shows that the module is found whatever the case.
TEST(G711Module, LoadLogsAndCloseUnregisters)
{
    EnginePrintCapture cap;
    module_init();
    ASSERT_EQ(0, module_load(nullptr, "G711"));
    EXPECT_EQ(1u, cap.count("aucodec: PCMU/8000/1\n"));
    EXPECT_EQ(1u, cap.count("aucodec: PCMA/8000/1\n"));
    EXPECT_LT(cap.all().find("PCMU"), cap.all().find("PCMA"));
    module_close();
    EXPECT_EQ(nullptr, aucodec_find("PCMU", 0, 0));
    EXPECT_EQ(nullptr, aucodec_find("PCMA", 0, 0));
}

// Every 16-bit sample encodes to exactly what librem's conversion gives,
// and every byte decodes to librem's table value.
TEST_F(G711, BitExactAgainstLibrem)
{
    const std::vector<int16_t> in = every_sample();
    struct Law
    {
        const struct aucodec* ac;
        uint8_t (*enc)(int16_t);
        int16_t (*dec)(uint8_t);
    };
    for (const Law& law :
         {Law{pcmu, g711_pcm2ulaw, g711_ulaw2pcm}, Law{pcma, g711_pcm2alaw, g711_alaw2pcm}}) {
        SCOPED_TRACE(law.ac->name);
        // Seven spare bytes hold a marker. The capacity passed in is 65543 but len must come back
        // as 65536, and the first spare byte must still be 0x5a.
        std::vector<uint8_t> out(in.size() + 7, 0x5a);
        size_t len = out.size();
        ASSERT_EQ(0, law.ac->ench(nullptr, out.data(), &len, in.data(), in.size()));
        ASSERT_EQ(in.size(), len);
        // librem's converters cannot take -32768 (its negation overflows);
        // it must code like -32767, full-scale negative.
        size_t mismatches = 0;
        // Mismatches are counted, so a broken table gives one failure instead of up to 65536.
        for (size_t i = 0; i < in.size(); i++)
            mismatches += out[i] != law.enc(in[i] == INT16_MIN ? INT16_MIN + 1 : in[i]);
        EXPECT_EQ(0u, mismatches);
        EXPECT_EQ(law.enc(-32767), out[0]);
        // Reads as decoded value < -30000. out[0] is the code of -32768, the first input.
        EXPECT_GT(-30000, law.dec(out[0])) << "full-scale negative must not decode near silence";
        EXPECT_EQ(0x5a, out[in.size()]) << "wrote past the sample count";

        std::vector<uint8_t> bytes(256);
        for (int b = 0; b < 256; b++)
            bytes[b] = (uint8_t)b;
        // 256 bytes decode to 256 samples, one each, so slot 256 of the 300 must keep its marker.
        std::vector<int16_t> pcm(300, 0x1234);
        size_t sampc = pcm.size();
        ASSERT_EQ(0, law.ac->dech(nullptr, pcm.data(), &sampc, bytes.data(), bytes.size()));
        ASSERT_EQ(256u, sampc);
        for (int b = 0; b < 256; b++)
            ASSERT_EQ(law.dec((uint8_t)b), pcm[b]) << "byte " << b;
        EXPECT_EQ(0x1234, pcm[256]);
    }
}

// Code words fixed by ITU-T G.711 itself, independent of any table: silence,
// full scale both ways, and -32768 coded as full-scale negative.
TEST_F(G711, CodeWordsOfTheStandard)
{
    const struct
    {
        int16_t sample;
        uint8_t ulaw;
        uint8_t alaw;
    } rows[] = {
        {0, 0xff, 0xd5},
        {32767, 0x80, 0xaa},
        {-32767, 0x00, 0x2a},
        {INT16_MIN, 0x00, 0x2a},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.sample);
        // 160 samples are 20 ms at 8000 Hz. Checking the first and last byte shows that the whole
        // block was coded.
        std::vector<int16_t> in(160, r.sample);
        uint8_t out[160];
        size_t len = sizeof(out);
        ASSERT_EQ(0, pcmu->ench(nullptr, out, &len, in.data(), in.size()));
        ASSERT_EQ(160u, len);
        EXPECT_EQ(r.ulaw, out[0]);
        EXPECT_EQ(r.ulaw, out[159]);
        len = sizeof(out);
        ASSERT_EQ(0, pcma->ench(nullptr, out, &len, in.data(), in.size()));
        ASSERT_EQ(160u, len);
        EXPECT_EQ(r.alaw, out[0]);
        EXPECT_EQ(r.alaw, out[159]);
    }
}

TEST_F(G711, ArgumentAndCapacityErrors)
{
    int16_t samp[160] = {};
    uint8_t buf[160] = {};
    for (const struct aucodec* ac : {pcmu, pcma}) {
        SCOPED_TRACE(ac->name);
        size_t len = sizeof(buf);
        EXPECT_EQ(EINVAL, ac->ench(nullptr, nullptr, &len, samp, 160));
        EXPECT_EQ(EINVAL, ac->ench(nullptr, buf, nullptr, samp, 160));
        EXPECT_EQ(EINVAL, ac->ench(nullptr, buf, &len, nullptr, 160));
        // One byte per sample makes 159 one short for 160 samples. The refused call must leave len
        // alone, and exactly 160 must then be enough.
        len = 159;
        EXPECT_EQ(ENOMEM, ac->ench(nullptr, buf, &len, samp, 160));
        EXPECT_EQ(159u, len);
        len = 160;
        EXPECT_EQ(0, ac->ench(nullptr, buf, &len, samp, 160));
        EXPECT_EQ(160u, len);

        size_t sampc = 160;
        EXPECT_EQ(EINVAL, ac->dech(nullptr, nullptr, &sampc, buf, 160));
        EXPECT_EQ(EINVAL, ac->dech(nullptr, samp, nullptr, buf, 160));
        EXPECT_EQ(EINVAL, ac->dech(nullptr, samp, &sampc, nullptr, 160));
        // Decoding has the same limit, counted in samples: 159 slots are refused for 160 bytes,
        // 160 are accepted.
        sampc = 159;
        EXPECT_EQ(ENOMEM, ac->dech(nullptr, samp, &sampc, buf, 160));
        sampc = 160;
        EXPECT_EQ(0, ac->dech(nullptr, samp, &sampc, buf, 160));
        EXPECT_EQ(160u, sampc);
    }
}
