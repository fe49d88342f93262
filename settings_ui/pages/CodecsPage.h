#pragma once

#include "platform/AnsiString.h"
#include "settings_ui/SettingsPage.h"

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

// "Codecs": which of the engine's audio codecs the account offers, in order
// of preference. The engine builds its codec list at its first start; until
// then both lists stay empty and the stored codecs are kept.
class CodecsPage : public SettingsPage
{
  public:
    // The engine's codec list: 0 with the names, or -1 while it has none.
    using CodecSource = std::function<int(std::vector<AnsiString>&)>;

    // Without a source the running engine's list is taken.
    explicit CodecsPage(QWidget* parent = nullptr, CodecSource source = {});

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // The selected entries, top to bottom, to the end of the other list.
    void AudioCodecEnableSelected();
    void AudioCodecDisableSelected();

    QListWidget* lboxAudioCodecsAvailable = nullptr;
    QListWidget* lboxAudioCodecsEnabled = nullptr;
    QPushButton* btnAudioCodecEnable = nullptr;
    QPushButton* btnAudioCodecDisable = nullptr;

  private:
    CodecSource source;
};
