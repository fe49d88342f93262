/*
 * Holds a table of the records that each codec module must register and compares it with the live
 * list. For every row the module is looked up among the built-in ones, loaded on its own and
 * walked record by record, then closed, after which the list must be empty. Order counts as well
 * as content, because record i of the list is compared with entry i of the table.
 */
#include "engine/ua/aucodec.h"
#include "engine/ua/conf.h"
#include "engine/ua/module.h"
#include "tests/support/EnginePrint.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

struct Record
{
    const char* pt; // nullptr: dynamic
    const char* name;
    uint32_t srate;
    uint8_t ch;
    // Only whether the record has fixed format parameters, not what they say.
    bool fmtp;
    const char* handlers; // E e D d P F, as present
};

struct ModuleRow
{
    const char* module;
    const char* type;
    std::vector<Record> records; // in registration order
};

// Turns the handlers that are set into letters in a fixed order, so one string comparison finds
// both missing and extra ones. L16 gives "ed": it codes without a state and has no update
// handlers.
std::string handlers_of(const struct aucodec* ac)
{
    std::string h;
    if (ac->encupdh)
        h += 'E';
    if (ac->ench)
        h += 'e';
    if (ac->decupdh)
        h += 'D';
    if (ac->dech)
        h += 'd';
    if (ac->plch)
        h += 'P';
    if (ac->fmtp_ench)
        h += 'F';
    return h;
}

// Adding, removing or reordering a record in a module needs the same change here. A null pt is a
// demand too: the record must then have no payload type.
const std::vector<ModuleRow>& module_rows()
{
    static const std::vector<ModuleRow> rows = {
        {"g722", "codec", {{"9", "G722", 8000, 1, false, "EeDd"}}},
        {"g726_32",
         "codec",
         {{nullptr, "G726-32", 8000, 1, false, "EeDd"},
          {nullptr, "AAL2-G726-32", 8000, 1, false, "EeDd"}}},
        {"gsm", "codec", {{"3", "GSM", 8000, 1, false, "EeDd"}}},
        {"speex",
         "codec",
         {{nullptr, "speex", 32000, 2, true, "EeDdP"},
          {nullptr, "speex", 16000, 2, true, "EeDdP"},
          {nullptr, "speex", 8000, 2, true, "EeDdP"},
          {nullptr, "speex", 32000, 1, true, "EeDdP"},
          {nullptr, "speex", 16000, 1, true, "EeDdP"},
          {nullptr, "speex", 8000, 1, true, "EeDdP"}}},
        {"l16",
         "codec",
         {{nullptr, "L16", 48000, 2, false, "ed"},
          {"10", "L16", 44100, 2, false, "ed"},
          {nullptr, "L16", 32000, 2, false, "ed"},
          {nullptr, "L16", 16000, 2, false, "ed"},
          {nullptr, "L16", 8000, 2, false, "ed"},
          {nullptr, "L16", 48000, 1, false, "ed"},
          {"11", "L16", 44100, 1, false, "ed"},
          {nullptr, "L16", 32000, 1, false, "ed"},
          {nullptr, "L16", 16000, 1, false, "ed"},
          {nullptr, "L16", 8000, 1, false, "ed"}}},
        {"opus", "audio codec", {{nullptr, "opus", 48000, 2, true, "EeDdP"}}},
    };
    return rows;
}

// Walks the table up to its null end marker and compares names by content. Gives null for an
// unknown name.
const struct vorn_mod_export* builtin(const char* name)
{
    for (const struct vorn_mod_export* const* e = module_builtin_table; *e; e++) {
        if (std::string((*e)->name) == name)
            return *e;
    }
    return nullptr;
}

} // namespace

// Each module registers exactly its records, in order, with the payload
// types, rates, channels and handlers the peers expect; close takes them
// all away again.
TEST(CodecRecords, EachModuleRegistersItsRecords)
{
    // The opus record follows the settings, and its row holds for the defaults: 48000 Hz and two
    // channels.
    conf_defaults(conf_config());
    for (const ModuleRow& row : module_rows()) {
        SCOPED_TRACE(row.module);
        const struct vorn_mod_export* exp = builtin(row.module);
        ASSERT_NE(nullptr, exp);
        EXPECT_STREQ(row.type, exp->type);

        // In place before the load, since each record is logged as it is registered.
        EnginePrintCapture cap;
        module_init();
        ASSERT_EQ(0, module_load(nullptr, row.module));
        size_t i = 0;
        for (struct le* le = aucodec_list()->head; le; le = le->next, i++) {
            const auto* ac = static_cast<const struct aucodec*>(le->data);
            // Stops at a surplus record before the table is read past its end. Too few records
            // show up after the loop, where i must equal the table's size.
            ASSERT_LT(i, row.records.size());
            const Record& r = row.records[i];
            SCOPED_TRACE(testing::Message() << "record " << i << " " << r.name);
            if (r.pt) {
                EXPECT_STREQ(r.pt, ac->pt);
            } else {
                EXPECT_EQ(nullptr, ac->pt);
            }
            EXPECT_STREQ(r.name, ac->name);
            EXPECT_EQ(r.srate, ac->srate);
            EXPECT_EQ(r.ch, ac->ch);
            EXPECT_EQ(r.fmtp, ac->fmtp != nullptr);
            EXPECT_EQ(std::string(r.handlers), handlers_of(ac));
            // The line end is part of the text, so the channel count must match in full, and each
            // record must be logged exactly once.
            EXPECT_EQ(1u, cap.count(std::string("aucodec: ") + r.name + "/" +
                                    std::to_string(r.srate) + "/" + std::to_string(r.ch) + "\n"));
        }
        EXPECT_EQ(row.records.size(), i);
        module_close();
        EXPECT_EQ(nullptr, aucodec_list()->head) << "close left records behind";
    }
}
