/*
 * Tests that module names, list positions and combo box items agree for audio inputs and outputs.
 * Each direction is described by a set of function pointers and its expected order of names, so
 * the same loops exercise both. The position ties the parts together: a name gives a position, the
 * position is the item's index, and the item's text is the description found under that name in
 * the shared module table. Some modules serve inputs alone, which shifts the positions behind them
 * in the output list.
 */
#include "config/AudioModules.h"
#include "settings_ui/AudioModuleLists.h"

#include <QComboBox>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {
// moduleAt and positionOf undo each other just for the names in modules. For anything else both
// fall back to the first module, so serves is needed to tell a real match from the fallback.
struct Direction
{
    const char* name;
    void (*fill)(QComboBox*);
    AnsiString (*moduleAt)(int);
    int (*positionOf)(const AnsiString&);
    bool (*serves)(const AnsiString&);
    std::vector<std::string> modules; // in list order
};

// The same module can have different positions: "nullaudio" is 5 among the inputs but 3 among the
// outputs, where the two file sources are left out.
const Direction directions[] = {
    {"input",
     AudioModules::FillInputsList,
     AudioModules::GetInputModuleFromId,
     AudioModules::GetInputModuleId,
     AudioModules::IsInput,
     {"portaudio", "winwave", "winwave2", "aufile", "aufile_mm", "nullaudio"}},
    {"output",
     AudioModules::FillOutputsList,
     AudioModules::GetOutputModuleFromId,
     AudioModules::GetOutputModuleId,
     AudioModules::IsOutput,
     {"portaudio", "winwave", "winwave2", "nullaudio"}},
};

// Gives an empty string for a name the table lacks, so callers that compare texts must rule out an
// empty match.
std::string descriptionOf(const std::string& name)
{
    for (const AudioModules::Module& m : AudioModules::Table())
        if (name == m.name)
            return m.description;
    return "";
}
} // namespace

TEST(AudioModules, NamesAndPositionsByDirection)
{
    for (const Direction& d : directions) {
        SCOPED_TRACE(d.name);
        for (int p = 0; p < static_cast<int>(d.modules.size()); p++) {
            EXPECT_EQ(d.modules[p], d.moduleAt(p)) << p;
            EXPECT_EQ(p, d.positionOf(d.modules[p])) << p;
            EXPECT_TRUE(d.serves(d.modules[p])) << p;
        }
        // Outside the list: the first module, position 0.
        for (int p : {-1, static_cast<int>(d.modules.size()), 100})
            EXPECT_EQ("portaudio", d.moduleAt(p)) << p;
        // Names must match exactly: another case, a trailing blank or an extra character is enough
        // to be unknown.
        for (const char* name : {"", "Winwave", "PORTAUDIO", "winwave ", "alsa", "aufile2"}) {
            EXPECT_EQ(0, d.positionOf(name)) << name;
            EXPECT_FALSE(d.serves(name)) << name;
        }
    }
}

TEST(AudioModules, FileSourcesAreInputOnly)
{
    struct Case
    {
        const char* name;
        bool input;
        bool output;
        // For the two file sources this 0 is the fallback, for "portaudio" its real position.
        int outputPosition;
    };
    const Case cases[] = {
        {"portaudio", true, true, 0}, {"winwave", true, true, 1},    {"winwave2", true, true, 2},
        {"aufile", true, false, 0},   {"aufile_mm", true, false, 0}, {"nullaudio", true, true, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.input, AudioModules::IsInput(c.name)) << c.name;
        EXPECT_EQ(c.output, AudioModules::IsOutput(c.name)) << c.name;
        EXPECT_EQ(c.outputPosition, AudioModules::GetOutputModuleId(c.name)) << c.name;
    }
    EXPECT_EQ(4, AudioModules::GetInputModuleId("aufile_mm"));
    EXPECT_EQ("aufile_mm", AudioModules::GetInputModuleFromId(4));
    EXPECT_EQ("nullaudio", AudioModules::GetOutputModuleFromId(3));
}

// An item's index is the module's position, and the item shows its description.
TEST(AudioModules, FilledListsShowDescriptionsAtTheModulesPositions)
{
    for (const Direction& d : directions) {
        SCOPED_TRACE(d.name);
        QComboBox list;
        // Stale items would push the modules away from their positions, so the fill has to clear
        // the list first.
        list.addItem("left over");
        list.addItem("from before");
        d.fill(&list);
        ASSERT_EQ(static_cast<int>(d.modules.size()), list.count());
        for (int i = 0; i < list.count(); i++) {
            std::string shown = list.itemText(i).toStdString();
            // Without this check an empty item would pass as equal to the empty description of an
            // unknown name.
            EXPECT_FALSE(shown.empty());
            EXPECT_EQ(descriptionOf(d.moduleAt(i)), shown) << i;
        }
        d.fill(&list); // filling again does not add twice
        EXPECT_EQ(static_cast<int>(d.modules.size()), list.count());
        // A null list must be tolerated; returning without a crash is the whole check.
        d.fill(nullptr);
    }
    // A file source stored for an output shows as the first output module.
    QComboBox outputs;
    AudioModules::FillOutputsList(&outputs);
    outputs.setCurrentIndex(AudioModules::GetOutputModuleId("aufile"));
    EXPECT_EQ("PortAudio over ALSA", outputs.currentText().toStdString());
}

TEST(AudioModules, DescriptionsNameWhatTheModulesAreHere)
{
    const std::pair<const char*, const char*> shown[] = {
        {"portaudio", "PortAudio over ALSA"},
        {"winwave", "ALSA wave devices"},
        {"winwave2", "ALSA wave devices (2) - experimental"},
        {"aufile", "Wave file"},
        {"nullaudio", "Null"},
    };
    // Six modules, but five descriptions are compared above; "aufile_mm" is covered by the loop
    // below, which looks for words that must not appear.
    ASSERT_EQ(6u, AudioModules::Table().size());
    for (const auto& [name, description] : shown)
        EXPECT_EQ(description, descriptionOf(name)) << name;
    for (const AudioModules::Module& m : AudioModules::Table()) {
        std::string text = m.description;
        EXPECT_EQ(std::string::npos, text.find("DirectSound")) << m.name;
        EXPECT_EQ(std::string::npos, text.find("WaveIn")) << m.name;
    }
}
