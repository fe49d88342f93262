/*
 * Brings the SIP core up in stages, ending at the first failure with its code in error_, and
 * records what the core reports. The static handler gets the harness back from its arg pointer and
 * appends to events_, which Count, Last and WaitFor then search.
 */
#include "tests/support/UaHarness.h"

extern "C" {
#include <re.h>
}

#include "engine/ua/conf.h"
#include "engine/ua/module.h"

#include <cstring>

namespace {
ReLibrary& library()
{
    // Built at the first call and kept until the program exits, so harnesses made one after
    // another share it.
    static ReLibrary lib;
    return lib;
}
} // namespace

UaHarness::UaHarness()
{
    error_ = library().Error();
    if (error_)
        return;

    struct config* cfg = conf_config();
    conf_defaults(cfg);
    str_ncpy(cfg->sip.local, "127.0.0.1", sizeof(cfg->sip.local));
    str_ncpy(cfg->audio.src_mod, "nullaudio", sizeof(cfg->audio.src_mod));
    str_ncpy(cfg->audio.play_mod, "nullaudio", sizeof(cfg->audio.play_mod));
    str_ncpy(cfg->audio.alert_mod, "nullaudio", sizeof(cfg->audio.alert_mod));

    // G.711 and the silent devices: calls carry real RTP without a sound card.
    module_init();
    error_ = module_load(nullptr, "g711");
    if (!error_)
        error_ = module_load(nullptr, "nullaudio");
    if (error_)
        return;

    // Registered ahead of ua_init, so events raised during the start are recorded too.
    error_ = uag_event_register(handler, this);
    if (!error_)
        error_ = ua_init("vorn-test", false, true, true, false, false);
}

UaHarness::~UaHarness()
{
    ua_close();
    uag_event_unregister_all();
    ReLoopRun(10);
    module_close();
}

unsigned short UaHarness::SipPort() const
{
    struct sa laddr;
    struct sa dst;
    sa_set_str(&dst, "127.0.0.1", 5060);
    if (sip_transp_laddr(uag_sip(), &laddr, SIP_TRANSP_UDP, &dst))
        return 0;
    return sa_port(&laddr);
}

size_t UaHarness::Count(enum ua_event ev) const
{
    size_t n = 0;
    for (const auto& e : events_)
        n += e.ev == ev;
    return n;
}

std::string UaHarness::Last(enum ua_event ev) const
{
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
        if (it->ev == ev)
            return it->prm;
    }
    return "";
}

bool UaHarness::WaitFor(enum ua_event ev, unsigned ms, size_t count)
{
    // Events already on record count as well: with one recorded, count 1 is met already and count
    // 2 needs one more. Clear first to wait for a new one.
    return ReLoopRunUntil([&] { return Count(ev) >= count; }, ms);
}

void UaHarness::handler(struct ua*, enum ua_event ev, struct call* call, const char* prm, void* arg)
{
    // The text is copied into the record, but call stays a bare pointer that does not keep the
    // call alive.
    static_cast<UaHarness*>(arg)->events_.push_back({ev, call, prm});
}
