#include "engine/ua/aucodec.h"
#include "engine/ua/module.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

extern "C" {
#include <re.h>
}

#ifndef VORN_TEST_MODULE_DIR
#error "tests/engine/CMakeLists.txt passes the folder of the test modules"
#endif

namespace fs = std::filesystem;

namespace {

// A profile "modules" folder holding copies of the test modules.
class ModuleDll : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module_builtin_set(nullptr);
        module_init();
        folder = dir.file("modules");
        fs::create_directory(folder);
        for (const auto& e : fs::directory_iterator(VORN_TEST_MODULE_DIR))
            if (e.path().extension() == ".so")
                fs::copy_file(e.path(), fs::path(folder) / e.path().filename());
    }
    void TearDown() override { module_close(); }

    TempDir dir;
    std::string folder;
};

std::string err_text(int err)
{
    return strerror(err);
}

} // namespace

TEST_F(ModuleDll, GoodModuleGetsEngineFunctionsAndRegistersItsCodec)
{
    EnginePrintCapture print;
    struct module* m = nullptr;
    ASSERT_EQ(0, module_load_dll(&m, folder.c_str(), "good.so"));
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("vtest", module_name(m));
    EXPECT_EQ(0u, print.count("no symbol"));
    EXPECT_EQ(1u, print.count("aucodec: VTEST/8000/1\n"));

    const struct aucodec* ac = aucodec_find("vtest", 8000, 1);
    ASSERT_NE(nullptr, ac);
    EXPECT_STREQ("mode=1", ac->fmtp);
    EXPECT_EQ(ac, aucodec_find("VTEST", 0, 0));
    EXPECT_EQ(nullptr, aucodec_find("VTEST", 16000, 0));

    // The encoder state is allocated in the engine's memory, so the engine
    // releases it with its own function.
    struct auenc_state* st = nullptr;
    struct auenc_param prm = {20};
    ASSERT_EQ(0, ac->encupdh(&st, ac, &prm, nullptr));
    ASSERT_NE(nullptr, st);
    EXPECT_EQ(1u, mem_nrefs(st));
    uint8_t buf[8];
    size_t len = sizeof(buf);
    int16_t samples[160] = {};
    ASSERT_EQ(0, ac->ench(st, buf, &len, samples, 160));
    EXPECT_EQ(2u, len);
    EXPECT_EQ(20, buf[0]);
    EXPECT_EQ(160, buf[1]);
    mem_deref(st);

    // Closing the module unregisters the codec before the library goes.
    module_close();
    EXPECT_EQ(nullptr, aucodec_find("VTEST", 0, 0));
    EXPECT_EQ(nullptr, module_list()->head);
}

// A module that does not take the release function still loads; the
// missing setter is named once.
TEST_F(ModuleDll, MissingOptionalSetterIsNamedAndModuleLoads)
{
    EnginePrintCapture print;
    ASSERT_EQ(0, module_load_dll(nullptr, folder.c_str(), "noderef.so"));
    EXPECT_EQ(std::vector<std::string>{"GetProcAddress: no symbol set_mem_deref_cb\n"}, [&] {
        std::vector<std::string> lines;
        for (const auto& t : print.texts())
            if (t.find("GetProcAddress") != std::string::npos)
                lines.push_back(t);
        return lines;
    }());
    const struct aucodec* ac = aucodec_find("VNODEREF", 16000, 2);
    ASSERT_NE(nullptr, ac);
    EXPECT_STREQ("98", ac->pt);
}

// Libraries that are not modules of this engine are refused before their
// init runs; the error is logged with the file name.
TEST_F(ModuleDll, RefusedLibraries)
{
    struct Case
    {
        const char* file;
        const char* codec;   // what its init would register
        const char* missing; // symbol named as missing, or nullptr
    };
    const Case cases[] = {
        {"refuses.so", "VREFUSES", nullptr},
        {"noexports.so", nullptr, "exports"},
        {"novalidate.so", "VNOVALIDATE", "validate_dll"},
        {"oldabi.so", "VOLDABI", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EnginePrintCapture print;
        struct module* m = nullptr;
        EXPECT_EQ(ELIBBAD, module_load_dll(&m, folder.c_str(), c.file));
        EXPECT_EQ(nullptr, m);
        EXPECT_EQ(nullptr, module_list()->head);
        if (c.codec) {
            EXPECT_EQ(nullptr, aucodec_find(c.codec, 0, 0));
        }
        if (c.missing) {
            EXPECT_EQ(1u,
                      print.count("GetProcAddress: no symbol " + std::string(c.missing) + "\n"));
        }
        EXPECT_EQ(1u,
                  print.count("module " + std::string(c.file) + ": " + err_text(ELIBBAD) + "\n"));
    }
    // A refused library does not keep the next one from loading.
    EXPECT_EQ(0, module_load_dll(nullptr, folder.c_str(), "good.so"));
}

TEST_F(ModuleDll, InitErrorUndoesRegistrationAndIsTheResult)
{
    EnginePrintCapture print;
    EXPECT_EQ(ENOSPC, module_load_dll(nullptr, folder.c_str(), "initfails.so"));
    EXPECT_EQ(nullptr, aucodec_find("VINITFAILS", 0, 0));
    EXPECT_EQ(nullptr, module_list()->head);
    EXPECT_EQ(1u, print.count("module initfails.so: " + err_text(ENOSPC) + "\n"));
}

TEST_F(ModuleDll, FileThatIsNoLibrary)
{
    ASSERT_TRUE(WriteFileBytes(folder + "/text.so", "not a library\n"));
    for (const char* file : {"text.so", "absent.so"}) {
        SCOPED_TRACE(file);
        EnginePrintCapture print;
        EXPECT_EQ(ENOENT, module_load_dll(nullptr, folder.c_str(), file));
        EXPECT_EQ(1u, print.count("open: " + folder + "/" + file + " LoadLibraryA() failed\n"));
        EXPECT_EQ(1u, print.count("module " + std::string(file) + ": " + err_text(ENOENT)));
    }
}

// Only bare file names inside an absolute folder are loaded; nothing is
// looked up on the library search path or outside the folder.
TEST_F(ModuleDll, NamesOutsideTheFolderAreRefused)
{
    fs::create_directory(folder + "/sub");
    fs::copy_file(folder + "/good.so", folder + "/sub/good.so");
    fs::copy_file(folder + "/good.so", dir.file("outside.so"));

    struct Case
    {
        std::string folder;
        const char* file;
    };
    const Case cases[] = {
        {folder, "sub/good.so"},
        {folder, "../outside.so"},
        {folder, ".."},
        {folder, "."},
        {folder, ""},
        {folder, nullptr},
        {"modules", "good.so"},
        {"", "good.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " / " + (c.file ? c.file : "(null)"));
        EXPECT_EQ(EINVAL, module_load_dll(nullptr, c.folder.c_str(), c.file));
        EXPECT_EQ(nullptr, module_list()->head);
    }
    EXPECT_EQ(EINVAL, module_load_dll(nullptr, nullptr, "good.so"));
}

// The path is at most 255 characters; a longer one is refused before any
// library is opened.
TEST_F(ModuleDll, PathLengthLimit)
{
    // folder + "/" + file: pad the file name to reach the length wanted.
    auto file_for = [&](size_t path_len) {
        std::string name(path_len - folder.size() - 1 - 3, 'm');
        return name + ".so";
    };
    const std::string at_limit = file_for(255);
    const std::string over = file_for(256);

    EnginePrintCapture print;
    EXPECT_EQ(ENOENT, module_load_dll(nullptr, folder.c_str(), at_limit.c_str()));
    EXPECT_EQ(1u, print.count("LoadLibraryA() failed"));

    print.clear();
    fs::copy_file(folder + "/good.so", folder + "/" + over);
    EXPECT_EQ(ENOMEM, module_load_dll(nullptr, folder.c_str(), over.c_str()));
    EXPECT_EQ(0u, print.count("LoadLibraryA"));
    EXPECT_EQ(nullptr, aucodec_find("VTEST", 0, 0));
}
