/*
 * Replaces the wave-device functions with a table of plain functions that serve names, handles and
 * bytes from one shared Impl. They reach it through the active pointer, which the constructor sets
 * and the destructor clears. Bytes flow only against a budget: Grant() raises it and wakes
 * fake_transfer(), which takes whole frames from it, adds them to the moved count and wakes
 * WaitMoved(). One mutex guards this state while the object lives, so a test can grant and wait
 * while another thread transfers.
 */
#include "tests/support/FakeWaveBackend.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

struct FakeWaveBackend::Impl
{
    mutable std::mutex lock;
    mutable std::condition_variable cv;
    // The two-element arrays are indexed by wave_dir, so WAVE_IN and WAVE_OUT have to be 0 and 1
    // in some order.
    std::vector<std::string> names[2];
    std::set<unsigned> hidden[2];
    size_t budget[2] = {0, 0};
    size_t moved[2] = {0, 0};
    std::string played;
    std::vector<int> opened[2];
    int handles = 0;
    bool fail_open = false;
};

namespace {

FakeWaveBackend::Impl* active = nullptr;

struct Handle
{
    wave_dir dir;
    size_t frame_bytes;
};

unsigned fake_count(wave_dir dir)
{
    std::lock_guard<std::mutex> g(active->lock);
    return unsigned(active->names[dir].size());
}

int fake_name(wave_dir dir, unsigned idx, std::string* name)
{
    std::lock_guard<std::mutex> g(active->lock);
    // A hidden index still counts in fake_count() and can still be opened; only its name is
    // refused.
    if (idx >= active->names[dir].size() || active->hidden[dir].count(idx))
        return ENOENT;
    *name = active->names[dir][idx];
    return 0;
}

int fake_open(void** hp, wave_dir dir, int id, const wave_format* fmt)
{
    std::lock_guard<std::mutex> g(active->lock);
    // A negative id skips the range check, so the default device opens even when the direction has
    // no names.
    if (active->fail_open || (id >= 0 && size_t(id) >= active->names[dir].size()))
        return ENODEV;
    active->opened[dir].push_back(id);
    active->handles++;
    *hp = new Handle{dir, size_t(fmt->channels) * 2};
    return 0;
}

long fake_transfer(void* h, uint8_t* p, size_t sz, int timeout_ms)
{
    auto* hd = static_cast<Handle*>(h);
    std::unique_lock<std::mutex> g(active->lock);
    const wave_dir d = hd->dir;
    // Waits for a whole frame, not just a byte; a result of 0 here means the time ran out first.
    if (!active->cv.wait_for(g, std::chrono::milliseconds(timeout_ms),
                             [&] { return active->budget[d] >= hd->frame_bytes; }))
        return 0;
    size_t n = std::min(sz, active->budget[d]);
    // With 4-byte frames, 10 bytes granted and room for 64, n is 8 and the other 2 stay in the
    // budget.
    n -= n % hd->frame_bytes;
    for (size_t i = 0; i < n; i++) {
        // The offset counts from the direction's first byte, so the pattern runs on across calls
        // and handles.
        if (d == WAVE_IN)
            p[i] = FakeWaveBackend::CaptureByte(active->moved[d] + i);
        else
            active->played.push_back(char(p[i]));
    }
    active->budget[d] -= n;
    active->moved[d] += n;
    // Budget waiters and WaitMoved() share this condition variable, so all are woken to check
    // their own condition.
    active->cv.notify_all();
    return long(n);
}

void fake_drop(void*) {}

void fake_close(void* h)
{
    std::lock_guard<std::mutex> g(active->lock);
    active->handles--;
    delete static_cast<Handle*>(h);
}

const wave_backend fake_backend = {fake_count,    fake_name, fake_open,
                                   fake_transfer, fake_drop, fake_close};

} // namespace

FakeWaveBackend::FakeWaveBackend(std::vector<std::string> in, std::vector<std::string> out)
    : impl_(new Impl)
{
    impl_->names[WAVE_IN] = std::move(in);
    impl_->names[WAVE_OUT] = std::move(out);
    active = impl_;
    wave_backend_set(&fake_backend);
}

FakeWaveBackend::~FakeWaveBackend()
{
    // Handles must be closed before this point, because fake_close() locks through active.
    wave_backend_set(nullptr);
    active = nullptr;
    delete impl_;
}

void FakeWaveBackend::Grant(wave_dir dir, size_t bytes)
{
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->budget[dir] += bytes;
    impl_->cv.notify_all();
}

size_t FakeWaveBackend::Moved(wave_dir dir) const
{
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->moved[dir];
}

bool FakeWaveBackend::WaitMoved(wave_dir dir, size_t bytes, unsigned ms) const
{
    std::unique_lock<std::mutex> g(impl_->lock);
    return impl_->cv.wait_for(g, std::chrono::milliseconds(ms),
                              [&] { return impl_->moved[dir] >= bytes; });
}

std::string FakeWaveBackend::Played() const
{
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->played;
}

std::vector<int> FakeWaveBackend::Opened(wave_dir dir) const
{
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->opened[dir];
}

int FakeWaveBackend::OpenHandles() const
{
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->handles;
}

void FakeWaveBackend::FailOpen(bool fail)
{
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->fail_open = fail;
}

void FakeWaveBackend::HideName(wave_dir dir, unsigned idx)
{
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->hidden[dir].insert(idx);
}
