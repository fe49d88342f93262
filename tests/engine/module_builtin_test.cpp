/*
 * Tests the loader's handling of modules compiled into the program: lookup by name, order of init
 * and close, error results and log text. Fake records append to a shared event list from their
 * init and close functions, so a test can compare the exact sequence of calls. The fixture
 * installs a table of these records and starts each test with an empty module list and no events.
 * The last test works without the fixture and checks the program's own table.
 */
#include "engine/ua/module.h"
#include "tests/support/EnginePrint.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

std::vector<std::string> events;

int g711_init()
{
    events.push_back("init g711");
    return 0;
}
int g711_close()
{
    events.push_back("close g711");
    return 0;
}
int aufile_init()
{
    events.push_back("init aufile");
    return 0;
}
int aufile_close()
{
    events.push_back("close aufile");
    // CloseRunsInLoadingOrder needs a close that fails: it expects this EIO in the log and g711,
    // loaded later, still closed.
    return EIO;
}
int broken_init()
{
    events.push_back("init broken");
    return ENODEV;
}
int broken_close()
{
    events.push_back("close broken");
    return 0;
}

const struct vorn_mod_export rec_g711 = {VORN_MODULE_ABI_VERSION, "g711", "audio codec", g711_init,
                                         g711_close};
const struct vorn_mod_export rec_aufile = {VORN_MODULE_ABI_VERSION, "aufile", "ausrc", aufile_init,
                                           aufile_close};
// Without init and close the record still loads with result 0, and it leaves no trace in events.
const struct vorn_mod_export rec_dialog = {VORN_MODULE_ABI_VERSION, "dialog-info", "application",
                                           nullptr, nullptr};
const struct vorn_mod_export rec_broken = {VORN_MODULE_ABI_VERSION, "broken", "filter", broken_init,
                                           broken_close};
// The null pointer ends the table; a new record goes before it.
const struct vorn_mod_export* const table[] = {&rec_g711, &rec_aufile, &rec_dialog, &rec_broken,
                                               nullptr};

class ModuleBuiltin : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module_builtin_set(table);
        module_init();
        // module_init closes modules left in the list, which can add close events, so the events
        // are cleared after it.
        events.clear();
    }
    void TearDown() override
    {
        module_close();
        module_builtin_set(nullptr);
    }

    // Returns the names in list order, which is the order of loading.
    static std::vector<std::string> loaded_names()
    {
        std::vector<std::string> names;
        for (struct le* le = module_list()->head; le; le = le->next)
            names.emplace_back(module_name(static_cast<struct module*>(le->data)));
        return names;
    }
};

} // namespace

// The key is the name up to its first '.', compared without regard to case.
TEST_F(ModuleBuiltin, LookupByNameKey)
{
    struct Case
    {
        const char* name;
        int err;
        const char* found;
    };
    // "G711.dll" is cut to "G711" and finds g711. "g71" and "g7111" fail because the whole key
    // must match, and ".g711" leaves an empty key.
    const Case cases[] = {
        {"g711", 0, "g711"},      {"G711", 0, "g711"},        {"G711.dll", 0, "g711"},
        {"g711.so.1", 0, "g711"}, {"AuFiLe", 0, "aufile"},    {"Dialog-Info", 0, "dialog-info"},
        {"g71", EINVAL, nullptr}, {"g7111", EINVAL, nullptr}, {".g711", EINVAL, nullptr},
        {"", EINVAL, nullptr},    {nullptr, EINVAL, nullptr}, {"opus", EINVAL, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // Empties the list, so a module loaded by the previous case cannot upset the check for an
        // empty one below.
        module_init();
        struct module* m = nullptr;
        EXPECT_EQ(c.err, module_load(&m, c.name));
        if (c.found) {
            ASSERT_NE(nullptr, m);
            EXPECT_STREQ(c.found, module_name(m));
        } else {
            EXPECT_EQ(nullptr, m);
            EXPECT_TRUE(loaded_names().empty());
        }
    }
}

TEST_F(ModuleBuiltin, UnknownNameIsLoggedAndOthersStillLoad)
{
    EnginePrintCapture print;
    EXPECT_EQ(EINVAL, module_load(nullptr, "opus"));
    EXPECT_EQ(0, module_load(nullptr, "g711"));

    const std::string expected = "module opus: " + std::string(strerror(EINVAL)) + "\n";
    // The whole log is compared, so this also shows that the successful load of g711 prints
    // nothing.
    EXPECT_EQ(std::vector<std::string>{expected}, print.texts());
    EXPECT_EQ(std::vector<std::string>{"g711"}, loaded_names());
}

TEST_F(ModuleBuiltin, InitErrorRemovesModuleAfterItsClose)
{
    EnginePrintCapture print;
    EXPECT_EQ(0, module_load(nullptr, "g711"));
    struct module* m = nullptr;
    EXPECT_EQ(ENODEV, module_load(&m, "broken"));
    EXPECT_EQ(nullptr, m);
    EXPECT_EQ(std::vector<std::string>{"g711"}, loaded_names());
    // Close runs even though init failed, so a module's close must cope with an init that stopped
    // halfway.
    EXPECT_EQ((std::vector<std::string>{"init g711", "init broken", "close broken"}), events);
    EXPECT_EQ(1u, print.count("module broken: "));
}

// Unloading closes in loading order; a failing close is logged and the
// rest still close.
TEST_F(ModuleBuiltin, CloseRunsInLoadingOrder)
{
    EXPECT_EQ(0, module_load(nullptr, "aufile"));
    EXPECT_EQ(0, module_load(nullptr, "dialog-info"));
    EXPECT_EQ(0, module_load(nullptr, "g711"));
    EXPECT_EQ((std::vector<std::string>{"aufile", "dialog-info", "g711"}), loaded_names());

    EnginePrintCapture print;
    // Drops the init events, leaving just what module_close causes.
    events.clear();
    module_close();

    EXPECT_EQ((std::vector<std::string>{"close aufile", "close g711"}), events);
    EXPECT_TRUE(loaded_names().empty());
    EXPECT_EQ((std::vector<std::string>{"close: error (" + std::string(strerror(EIO)) + ")\n"}),
              print.texts());
}

// A new engine start begins with an empty list.
TEST_F(ModuleBuiltin, InitEmptiesTheList)
{
    EXPECT_EQ(0, module_load(nullptr, "g711"));
    events.clear();
    module_init();
    EXPECT_TRUE(loaded_names().empty());
    // The leftover module is closed properly, not merely dropped from the list.
    EXPECT_EQ(std::vector<std::string>{"close g711"}, events);
}

// The program's own table holds only records with a name and the current
// ABI; the loader relies on it.
TEST(ModuleTable, BuiltinRecordsAreWellFormed)
{
    for (const struct vorn_mod_export* const* e = module_builtin_table; *e; ++e) {
        ASSERT_NE(nullptr, (*e)->name);
        EXPECT_EQ(VORN_MODULE_ABI_VERSION, (*e)->abi_version) << (*e)->name;
        // A lookup key ends before its first dot, so a record name containing one could not be
        // found.
        EXPECT_EQ(nullptr, strchr((*e)->name, '.')) << (*e)->name;
    }
}
