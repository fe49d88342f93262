/*
 * Fills a button collection, has UpdateContacts derive the list of contacts to subscribe to, and
 * compares that list entry by entry. BLF and PRESENCE buttons with a number are grouped by number
 * and kind, and each group becomes one contact holding the ids of its buttons. The list handed in
 * carries leftovers, which must not influence the result.
 */
#include "buttons/ProgrammableButtons.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Btn
{
    int id;
    Button::Type type;
    std::string number;
};

struct Entry
{
    std::string uri;
    bool dialogInfo; // else presence
    std::vector<int> ids;
};

TEST(UpdateContacts, OneEntryPerNumberAndKindInOrderOfFirstButton)
{
    // Order comes from the ids, not from how a case lists its buttons: 15, 40, 3 gives {3, 15,
    // 40}, and an entry is placed by its lowest id. In the interleaved case "300" leads through
    // button 0, then "202" with 8, then "201" with 100.
    const struct
    {
        const char* name;
        std::vector<Btn> buttons;
        std::vector<Entry> expected;
    } cases[] = {
        {"nothing monitored",
         {{15, Button::SPEED_DIAL, "201"}, {16, Button::MWI, "*97"}, {17, Button::BLF, ""}},
         {}},
        {"one number on three buttons",
         {{15, Button::BLF, "201"}, {40, Button::BLF, "201"}, {3, Button::BLF, "201"}},
         {{"201", true, {3, 15, 40}}}},
        {"BLF and presence of one number",
         {{20, Button::BLF, "201"}, {18, Button::PRESENCE, "201"}, {30, Button::PRESENCE, "201"}},
         {{"201", false, {18, 30}}, {"201", true, {20}}}},
        {"numbers compare as bytes",
         {{15, Button::BLF, "201"},
          {16, Button::BLF, " 201"},
          {17, Button::BLF, "sip:Bob@pbx"},
          {18, Button::BLF, "sip:bob@pbx"},
          {19, Button::BLF, "201 "}},
         {{"201", true, {15}},
          {" 201", true, {16}},
          {"sip:Bob@pbx", true, {17}},
          {"sip:bob@pbx", true, {18}},
          {"201 ", true, {19}}}},
        {"empty numbers add nothing",
         {{15, Button::BLF, ""}, {16, Button::BLF, "202"}, {17, Button::PRESENCE, ""}},
         {{"202", true, {16}}}},
        {"first and last ids, interleaved",
         {{194, Button::BLF, "201"},
          {0, Button::PRESENCE, "300"},
          {8, Button::BLF, "202"},
          {100, Button::BLF, "201"},
          {101, Button::PRESENCE, "300"}},
         {{"300", false, {0, 101}}, {"202", true, {8}}, {"201", true, {100, 194}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgrammableButtons b;
        for (const Btn& btn : c.buttons) {
            b.btnConf[btn.id].type = btn.type;
            b.btnConf[btn.id].number = btn.number;
        }
        // What an earlier run left: the list is rebuilt from scratch.
        std::vector<UaConf::Contact> contacts(3);
        // Same number and kind as an entry that several cases expect, so a reused contact would
        // show itself by the id 99 or the description.
        contacts[0].uri = "201";
        contacts[0].subDialogInfo = true;
        contacts[0].btnIds = {99};
        b.dialogInfoStates.Set(0, 3);
        contacts[0].description = "Anna";

        b.UpdateContacts(contacts);
        ASSERT_EQ(contacts.size(), c.expected.size());
        for (size_t i = 0; i < contacts.size(); ++i) {
            const UaConf::Contact& got = contacts[i];
            const Entry& want = c.expected[i];
            EXPECT_EQ(got.uri, want.uri) << i;
            EXPECT_EQ(got.subDialogInfo, want.dialogInfo) << i;
            EXPECT_EQ(got.subPresence, !want.dialogInfo) << i;
            EXPECT_EQ(got.btnIds, want.ids) << i;
            // State 3 was set for index 0. After a rebuild the same index may belong to another
            // contact, so the states must be back at -1.
            EXPECT_EQ(b.dialogInfoStates.Get(static_cast<int>(i)), -1) << i;
            EXPECT_EQ(got.description, "") << i;
        }
    }
}

} // namespace
