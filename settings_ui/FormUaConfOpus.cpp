/*
 * Carries one Opus record into a set of controls and back. SetCfg remembers the record and fills
 * the controls; Apply later writes them into that same record, and until then edits exist only in
 * the widgets. The number lists use showValue and keepValue as a pair, so values outside the fixed
 * entries survive the round trip. With no record set, both directions do nothing.
 */
#include "settings_ui/FormUaConfOpus.h"

#include "settings_ui/FieldConvert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace FieldConvert;

namespace {

// The spelling must match what FromUint produces, because showValue looks for an exact text match
// and would otherwise append a second entry for the same rate.
const char* const kSamplerates[] = {"8000", "12000", "16000", "24000", "48000"};

QCheckBox* check(QWidget* parent, const char* name, const char* text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QLineEdit* edit(QWidget* parent, const char* name, const char* text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

QComboBox* list(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(false);
    return c;
}

// The list's fixed entries again, then the value's entry selected; a value
// that is none of them gets an entry of its own at the end, so that Apply
// reads it back unchanged instead of whatever entry happened to be shown.
void showValue(QComboBox* box, const QStringList& entries, unsigned value)
{
    // Clearing first removes an extra entry left by an earlier value. Showing 44100 appends a
    // sixth sample rate and selects index 5; showing 48000 afterwards gives the five fixed entries
    // again, with index 4 selected.
    box->clear();
    box->addItems(entries);
    const QString text = FromUint(value);
    int i = box->findText(text, Qt::MatchExactly);
    if (i < 0) {
        box->addItem(text);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

// Reads the entry's text rather than its index, so an entry appended by showValue works like a
// fixed one. If the text does not parse, the stored value is left untouched.
void keepValue(const QComboBox* box, unsigned& value)
{
    int v = 0;
    if (ParseInt(box->currentText(), v))
        value = static_cast<unsigned>(v);
}

QStringList samplerates()
{
    QStringList l;
    for (const char* s : kSamplerates)
        l << s;
    return l;
}

// Offers 1 to 10. A stored 0 is not among them, so showValue appends it as an eleventh entry at
// index 10.
QStringList complexities()
{
    QStringList l;
    for (int i = 1; i <= 10; i++)
        l << QString::number(i);
    return l;
}

} // namespace

TfrmUaConfOpus::TfrmUaConfOpus(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmUaConfOpus");
    setWindowTitle("Opus");

    chbStereo = check(this, "chbStereo", "stereo");
    chbSpropStereo = check(this, "chbSpropStereo", "sprop-stereo");
    chbSetBitrate = check(this, "chbSetBitrate", "Set bitrate");
    edBitrate = edit(this, "edBitrate", "");
    chbSetSamplerate = check(this, "chbSetSamplerate", "Set sample rate");
    cbSamplerate = list(this, "cbSamplerate");
    // This is only what the panel shows before a record is given; SetCfg rebuilds the list with
    // the record's own value.
    showValue(cbSamplerate, samplerates(), 48000);
    chbSetCbr = check(this, "chbSetCbr", "Set CBR");
    chbCbr = check(this, "chbCbr", "CBR");
    chbSetInbandFec = check(this, "chbSetInbandFec", "Set inband FEC");
    chbInbandFec = check(this, "chbInbandFec", "inband FEC");
    chbSetDtx = check(this, "chbSetDtx", "Set DTX");
    chbDtx = check(this, "chbDtx", "DTX");
    chbMirror = check(this, "chbMirror", "Mirror 2nd party parameters if available");
    cbComplexity = list(this, "cbComplexity");
    showValue(cbComplexity, complexities(), 10);
    chbSetApplication = check(this, "chbSetApplication", "Set application");
    cbApplication = list(this, "cbApplication");
    // The order matters, because the index itself is the stored value: "audio" is 0 and "VoIP" is
    // 1. Reordering or inserting entries would change the meaning of stored records.
    cbApplication->addItems({"audio", "VoIP"});
    cbApplication->setCurrentIndex(0);
    chbSetPacketLoss = check(this, "chbSetPacketLoss", "Set packet loss percentage");
    edPacketLoss = edit(this, "edPacketLoss", "10");

    auto* lblComplexity = new QLabel("Complexity", this);
    lblComplexity->setObjectName("lblComplexity");
    lblComplexity->setBuddy(cbComplexity);

    // In rows with two cells, the left one uses row as it is and the right one advances it, so
    // both land on the same line. A box that stands alone spans both columns and advances row
    // itself.
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(chbStereo, row++, 0, 1, 2);
    grid->addWidget(chbSpropStereo, row++, 0, 1, 2);
    grid->addWidget(chbSetBitrate, row, 0);
    grid->addWidget(edBitrate, row++, 1);
    grid->addWidget(chbSetSamplerate, row, 0);
    grid->addWidget(cbSamplerate, row++, 1);
    grid->addWidget(chbSetCbr, row, 0);
    grid->addWidget(chbCbr, row++, 1);
    grid->addWidget(chbSetInbandFec, row, 0);
    grid->addWidget(chbInbandFec, row++, 1);
    grid->addWidget(chbSetDtx, row, 0);
    grid->addWidget(chbDtx, row++, 1);
    grid->addWidget(chbMirror, row++, 0, 1, 2);
    grid->addWidget(lblComplexity, row, 0);
    grid->addWidget(cbComplexity, row++, 1);
    grid->addWidget(chbSetApplication, row, 0);
    grid->addWidget(cbApplication, row++, 1);
    grid->addWidget(chbSetPacketLoss, row, 0);
    grid->addWidget(edPacketLoss, row++, 1);
    // After the last increment, row is the first unused line. It and the empty column 2 take all
    // spare space, which keeps the controls together at the top left.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
}

// The pointer is kept without taking ownership. Passing null detaches the panel: the controls keep
// what they showed, and a later Apply writes nothing.
void TfrmUaConfOpus::SetCfg(UaConf::Opus* opus)
{
    cfg = opus;
    if (!cfg)
        return;
    // Flags and values are filled independently. A value is shown even when its "Set" flag is off,
    // and no control is disabled by that flag.
    chbStereo->setChecked(cfg->stereo);
    chbSpropStereo->setChecked(cfg->spropStereo);
    chbSetBitrate->setChecked(cfg->setBitrate);
    edBitrate->setText(FromUint(cfg->bitrate));
    chbSetSamplerate->setChecked(cfg->setSamplerate);
    showValue(cbSamplerate, samplerates(), cfg->samplerate);
    chbSetCbr->setChecked(cfg->setCbr);
    chbCbr->setChecked(cfg->cbr);
    chbSetInbandFec->setChecked(cfg->setInbandFec);
    chbInbandFec->setChecked(cfg->inbandFec);
    chbSetDtx->setChecked(cfg->setDtx);
    chbDtx->setChecked(cfg->dtx);
    chbMirror->setChecked(cfg->mirror);
    showValue(cbComplexity, complexities(), cfg->complexity);
    chbSetApplication->setChecked(cfg->setApplication);
    // Another value keeps the entry shown, which Apply then stores.
    if (cfg->application >= 0 && cfg->application < cbApplication->count())
        cbApplication->setCurrentIndex(cfg->application);
    chbSetPacketLoss->setChecked(cfg->setPacketLoss);
    edPacketLoss->setText(FromUint(cfg->packetLoss));
}

// Writes into the record given to the last SetCfg call. Values are stored whether or not their
// "Set" box is ticked, so switching a flag off does not lose the number beside it.
void TfrmUaConfOpus::Apply()
{
    if (!cfg)
        return;
    cfg->stereo = chbStereo->isChecked();
    cfg->spropStereo = chbSpropStereo->isChecked();
    cfg->setBitrate = chbSetBitrate->isChecked();
    // KeepUint gets the stored field as its target, which is how text that does not parse can
    // leave the old bitrate in place.
    KeepUint(edBitrate->text(), cfg->bitrate);
    cfg->setSamplerate = chbSetSamplerate->isChecked();
    keepValue(cbSamplerate, cfg->samplerate);
    cfg->setCbr = chbSetCbr->isChecked();
    cfg->cbr = chbCbr->isChecked();
    cfg->setInbandFec = chbSetInbandFec->isChecked();
    cfg->inbandFec = chbInbandFec->isChecked();
    cfg->setDtx = chbSetDtx->isChecked();
    cfg->dtx = chbDtx->isChecked();
    cfg->mirror = chbMirror->isChecked();
    keepValue(cbComplexity, cfg->complexity);
    cfg->setApplication = chbSetApplication->isChecked();
    cfg->application = cbApplication->currentIndex();
    cfg->setPacketLoss = chbSetPacketLoss->isChecked();
    KeepUint(edPacketLoss->text(), cfg->packetLoss);
}
