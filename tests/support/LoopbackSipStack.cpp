#include "tests/support/LoopbackSipStack.h"

#include "engine/main_loop.h"
#include "engine/sip_trace.h"
#include "engine/ua/notify_table.h"
#include "tests/support/FreePort.h"

#include <sys/socket.h>

namespace {

Process* watchedPeer = nullptr;
bool peerTimedOut = false;
struct tmr peerCheck;

// The loop sleeps between timers, so the peer's end is looked for by a
// timer of our own rather than by the pass hook.
void endWhenPeerEnds(void*)
{
    if (watchedPeer && !watchedPeer->Running()) {
        eng_cancel();
        return;
    }
    tmr_start(&peerCheck, 20, endWhenPeerEnds, nullptr);
}

void takesNoCall(const struct sip_msg* msg, void* arg)
{
    (void)arg;
    (void)msg;
}

void peerTooSlow(void*)
{
    peerTimedOut = true;
    eng_cancel();
}

} // namespace

LoopbackSipStack::LoopbackSipStack(bool trace)
{
    int err = libre_init();
    if (err) {
        error_ = "libre_init failed";
        return;
    }
    port_ = FreeSipPort();
    struct sa laddr;
    sa_set_str(&laddr, "127.0.0.1", port_);
    err = eng_sip_alloc(&sip_, nullptr, 32, 32, 32, "vorn-test", trace, nullptr, nullptr);
    if (!err)
        err = sip_transp_add(sip_, SIP_TRANSP_UDP, &laddr);
    // The session socket comes first, as in the user agent: its listener
    // sees every request before the NOTIFY table's.
    if (!err)
        err = sipsess_listen(&sessions_, sip_, 32, takesNoCall, nullptr);
    if (!err)
        err =
            sipevent_notify_sock_alloc(&events_, &notifyListener_, sip_, 32, 32, nullptr, nullptr);
    if (err)
        error_ = "SIP stack set-up failed: " + std::to_string(err);
}

LoopbackSipStack::~LoopbackSipStack()
{
    mem_deref(notifyListener_);
    mem_deref(events_);
    mem_deref(sessions_);
    if (sip_)
        sip_close(sip_, true);
    mem_deref(sip_);
    libre_close();
}

bool LoopbackSipStack::RunUntilExit(Process& peer)
{
    struct tmr limit;
    tmr_init(&limit);
    tmr_init(&peerCheck);
    tmr_start(&limit, 60000, peerTooSlow, nullptr);
    tmr_start(&peerCheck, 20, endWhenPeerEnds, nullptr);
    watchedPeer = &peer;
    peerTimedOut = false;
    eng_main(nullptr);
    watchedPeer = nullptr;
    tmr_cancel(&peerCheck);
    tmr_cancel(&limit);
    if (peerTimedOut)
        peer.Stop();
    return !peerTimedOut;
}

std::string PeerScript(const std::string& name)
{
    return std::string(VORN_TEST_SOURCE_DIR) + "/engine/peers/" + name;
}
