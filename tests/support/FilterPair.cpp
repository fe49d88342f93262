/*
 * Starts a filter module, finds its record in the list of registered filters and calls that
 * record's handlers directly. The setup calls fill the two states and the shared context; encode()
 * and decode() then use the record and states unchecked, so a successful setup of that side has to
 * come first.
 */
#include "tests/support/FilterPair.h"

#include <cerrno>

extern "C" {
#include <re.h>
}

FilterPair::FilterPair(const vorn_mod_export& module, const std::string& filter) : module_(module)
{
    initErr_ = module_.init ? module_.init() : 0;
    for (struct le* le = list_head(aufilt_list()); le; le = le->next) {
        auto* af = static_cast<const struct aufilt*>(le->data);
        if (af->name && filter == af->name)
            af_ = af;
    }
}

FilterPair::~FilterPair()
{
    release();
    // A module without an init hook counts as started, so its close hook still runs; after a
    // failed init it does not.
    if (initErr_ == 0 && module_.close)
        module_.close();
}

int FilterPair::setup(const aufilt_prm& tx, const aufilt_prm& rx)
{
    const int errTx = setupEncoder(tx);
    const int errRx = setupDecoder(rx);
    return errTx ? errTx : errRx;
}

int FilterPair::setupEncoder(const aufilt_prm& prm)
{
    if (!af_ || !af_->encupdh)
        return ENOSYS;
    // The handler gets a copy through a non-const pointer, so the caller's record cannot change.
    aufilt_prm p = prm;
    return af_->encupdh(&enc_, &ctx_, af_, &p);
}

int FilterPair::setupDecoder(const aufilt_prm& prm)
{
    if (!af_ || !af_->decupdh)
        return ENOSYS;
    aufilt_prm p = prm;
    return af_->decupdh(&dec_, &ctx_, af_, &p);
}

void FilterPair::release()
{
    // mem_deref() takes null and returns null, so a repeated release does nothing.
    enc_ = static_cast<struct aufilt_enc_st*>(mem_deref(enc_));
    dec_ = static_cast<struct aufilt_dec_st*>(mem_deref(dec_));
    ctx_ = nullptr;
}

void FilterPair::releaseEncoder()
{
    enc_ = static_cast<struct aufilt_enc_st*>(mem_deref(enc_));
}

int FilterPair::encode(std::vector<int16_t>& block)
{
    // n goes in as the block's sample count and comes back as the handler's; the block is resized
    // to it even on an error.
    size_t n = block.size();
    const int err = af_->ench(enc_, block.data(), &n);
    block.resize(n);
    return err;
}

int FilterPair::decode(std::vector<int16_t>& block)
{
    size_t n = block.size();
    const int err = af_->dech(dec_, block.data(), &n);
    block.resize(n);
    return err;
}

aufilt_prm FilterPrm(uint32_t srate, uint8_t ch, uint32_t ptimeMs)
{
    aufilt_prm p{};
    p.srate = srate;
    p.ch = ch;
    // Samples over all channels: 48000 Hz, 2 channels and 20 ms give 1920.
    p.frame_size = srate * ch * ptimeMs / 1000;
    return p;
}
