#pragma once

#include "engine/modules/vorn_module.h"
#include "engine/ua/aufilt.h"

#include <cstdint>
#include <string>
#include <vector>

// One audio filter module loaded for a test and the two filter states of
// one stream, set up the way an audio stream does it: the encoder side and
// then the decoder side, sharing one context slot. The module is closed and
// the states released when the object goes away.
class FilterPair
{
  public:
    FilterPair(const vorn_mod_export& module, const std::string& filter);
    ~FilterPair();
    FilterPair(const FilterPair&) = delete;
    FilterPair& operator=(const FilterPair&) = delete;

    // The registered record, or null when the module did not register it.
    const struct aufilt* filter() const { return af_; }
    int initResult() const { return initErr_; }

    // Sets up both sides (the first error is returned; the other side is
    // still tried, as the stream does).
    int setup(const aufilt_prm& tx, const aufilt_prm& rx);
    int setupEncoder(const aufilt_prm& prm);
    int setupDecoder(const aufilt_prm& prm);
    // Releases both states (as the stream's end does); ctx starts afresh.
    void release();
    // Releases the sending side only.
    void releaseEncoder();

    struct aufilt_enc_st* enc() const { return enc_; }
    struct aufilt_dec_st* dec() const { return dec_; }

    // Runs the side's handler in place on the block.
    int encode(std::vector<int16_t>& block);
    int decode(std::vector<int16_t>& block);

  private:
    const vorn_mod_export& module_;
    const struct aufilt* af_ = nullptr;
    int initErr_ = 0;
    void* ctx_ = nullptr;
    struct aufilt_enc_st* enc_ = nullptr;
    struct aufilt_dec_st* dec_ = nullptr;
};

// A filter parameter record.
aufilt_prm FilterPrm(uint32_t srate, uint8_t ch, uint32_t ptimeMs);
