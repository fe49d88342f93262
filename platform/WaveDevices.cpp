/*
 * Runs one driver thread per open device, which moves bytes between the caller's queued buffers
 * and a backend and hands each full or played buffer back through the callback. The queue, the
 * progress and the header flags are shared with the calling threads under the device's lock, which
 * is released during transfers and callbacks. Stop and reset first bring the driver out of its
 * transfer, then take buffers out and deliver them on the calling thread.
 */
#include "platform/WaveDevices.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

/* How long one ask of the backend may take: the bound of every wait for
 * the driver thread. */
constexpr int slice_ms = 10;

std::atomic<const wave_backend*> backend{nullptr};

const wave_backend* current_backend()
{
    const wave_backend* be = backend.load();
    return be ? be : wave_backend_alsa();
}

} // namespace

struct wave_dev
{
    enum wave_dir dir = WAVE_IN;
    // Kept per device, so that replacing the global backend leaves open devices on the one that
    // made their handle.
    const wave_backend* be = nullptr;
    void* h = nullptr;
    size_t frame_bytes = 2;
    wave_cb_h* cb = nullptr;
    void* arg = nullptr;

    std::mutex lock;
    std::condition_variable cv;
    // The headers stay the caller's: header and data must live until WAVE_DATA returns them.
    std::deque<wave_hdr*> queue;
    size_t progress = 0;  /* bytes moved of the front buffer */
    bool started = false; /* capture */
    bool quit = false;
    bool busy = false; /* the driver thread is in a transfer */
    // Atomic because the driver also reads it without the lock, just before a transfer.
    std::atomic<bool> interrupt{false};
    std::thread thread;
};

namespace {

/* Under the lock: wait until the driver thread is out of its transfer
 * (at most one slice), so the queue and the backend are ours. */
void wait_idle(struct wave_dev* dev, std::unique_lock<std::mutex>& g)
{
    dev->interrupt = true;
    dev->cv.wait(g, [dev] { return !dev->busy; });
    dev->interrupt = false;
    dev->cv.notify_all();
}

// Must be called without the lock: the callback may queue the buffer again, and wave_queue takes
// the same non-recursive mutex.
void deliver(struct wave_dev* dev, const std::vector<wave_hdr*>& done)
{
    for (wave_hdr* hdr : done)
        dev->cb(dev, WAVE_DATA, hdr, dev->arg);
}

/* Under the lock: takes the front buffer out, marked done. */
wave_hdr* finish_front(struct wave_dev* dev)
{
    wave_hdr* hdr = dev->queue.front();

    dev->queue.pop_front();
    if (dev->dir == WAVE_IN)
        hdr->recorded = dev->progress;
    dev->progress = 0;
    hdr->flags = (hdr->flags & ~WAVE_HDR_INQUEUE) | WAVE_HDR_DONE;
    return hdr;
}

void driver_main(struct wave_dev* dev)
{
    std::unique_lock<std::mutex> g(dev->lock);

    while (!dev->quit) {
        if (dev->interrupt) {
            /* Stop, reset or close is waiting for the lock. */
            dev->cv.wait(g, [dev] { return !dev->interrupt; });
            continue;
        }
        // Queue and start notify the condition, so the 50 ms is only an upper bound on the sleep.
        // Capture buffers queued before the start wait here untouched.
        if (dev->queue.empty() || (dev->dir == WAVE_IN && !dev->started)) {
            dev->cv.wait_for(g, std::chrono::milliseconds(50));
            continue;
        }

        wave_hdr* hdr = dev->queue.front();
        uint8_t* p = hdr->data + dev->progress;
        size_t left = hdr->length - dev->progress;

        // Only whole frames are moved. With 4-byte frames a 10-byte buffer offers 8 bytes; one
        // shorter than a frame leaves 0 and is returned at once, without a transfer.
        left -= left % dev->frame_bytes;
        if (!left) {
            wave_hdr* d = finish_front(dev);
            g.unlock();
            dev->cb(dev, WAVE_DATA, d, dev->arg);
            g.lock();
            continue;
        }

        // While busy is set, stop and reset keep off the queue and the backend handle, so hdr and
        // p stay valid without the lock.
        dev->busy = true;
        g.unlock();
        long n = 0;
        if (!dev->interrupt)
            n = dev->be->transfer(dev->h, p, left, slice_ms);
        g.lock();
        dev->busy = false;
        dev->cv.notify_all();

        // Progress is unchanged, so the next round offers the same bytes again.
        if (n < 0) {
            /* A device fault: wait a slice and try again, the
             * backend recovers what it can. */
            dev->cv.wait_for(g, std::chrono::milliseconds(slice_ms));
            continue;
        }
        dev->progress += (size_t)n;
        // Done when no further whole frame fits: for 10 bytes and 4-byte frames, progress 4 goes
        // on (8 is within 10), progress 8 ends it (12 is beyond).
        if (dev->progress + dev->frame_bytes > hdr->length && !dev->queue.empty() &&
            dev->queue.front() == hdr) {
            wave_hdr* d = finish_front(dev);
            g.unlock();
            dev->cb(dev, WAVE_DATA, d, dev->arg);
            g.lock();
        }
    }
}

} // namespace

void wave_backend_set(const struct wave_backend* be)
{
    backend = be;
}

unsigned wave_count(enum wave_dir dir)
{
    return current_backend()->count(dir);
}

int wave_name(enum wave_dir dir, unsigned idx, std::string* name)
{
    if (!name)
        return EINVAL;
    return current_backend()->name(dir, idx, name);
}

int wave_open(struct wave_dev** devp, enum wave_dir dir, int id, const struct wave_format* fmt,
              wave_cb_h* cb, void* arg)
{
    if (!devp || !fmt || !cb || !fmt->channels || !fmt->rate)
        return EINVAL;

    auto* dev = new (std::nothrow) wave_dev;
    if (!dev)
        return ENOMEM;

    dev->dir = dir;
    dev->be = current_backend();
    // Two bytes per 16-bit sample: stereo gives 4.
    dev->frame_bytes = (size_t)fmt->channels * 2;
    dev->cb = cb;
    dev->arg = arg;

    int err = dev->be->open(&dev->h, dir, id, fmt);
    if (err) {
        delete dev;
        return err;
    }

    // Comes before the thread exists, so no WAVE_DATA can precede WAVE_OPEN. *devp is not set yet:
    // the callback must use its dev argument.
    cb(dev, WAVE_OPEN, nullptr, arg);
    try {
        dev->thread = std::thread(driver_main, dev);
    } catch (...) {
        // Without a thread the open is undone, and WAVE_CLOSE pairs the WAVE_OPEN already sent.
        // *devp stays unwritten.
        dev->be->close(dev->h);
        cb(dev, WAVE_CLOSE, nullptr, arg);
        delete dev;
        return ENOMEM;
    }
    *devp = dev;
    return 0;
}

int wave_prepare(struct wave_dev* dev, struct wave_hdr* hdr)
{
    if (!dev || !hdr || !hdr->data)
        return EINVAL;
    std::lock_guard<std::mutex> g(dev->lock);
    if (hdr->flags & WAVE_HDR_INQUEUE)
        return EBUSY;
    // Only sets a flag; no memory is locked or copied.
    hdr->flags |= WAVE_HDR_PREPARED;
    return 0;
}

int wave_unprepare(struct wave_dev* dev, struct wave_hdr* hdr)
{
    if (!dev || !hdr)
        return EINVAL;
    std::lock_guard<std::mutex> g(dev->lock);
    if (hdr->flags & WAVE_HDR_INQUEUE)
        return EBUSY;
    hdr->flags &= ~WAVE_HDR_PREPARED;
    return 0;
}

int wave_queue(struct wave_dev* dev, struct wave_hdr* hdr)
{
    if (!dev || !hdr)
        return EINVAL;
    std::lock_guard<std::mutex> g(dev->lock);
    // Once close has set quit, nothing is accepted, as the driver would no longer return it.
    if (!(hdr->flags & WAVE_HDR_PREPARED) || (hdr->flags & WAVE_HDR_INQUEUE) || dev->quit)
        return EINVAL;
    hdr->flags = (hdr->flags | WAVE_HDR_INQUEUE) & ~WAVE_HDR_DONE;
    hdr->recorded = 0;
    dev->queue.push_back(hdr);
    dev->cv.notify_all();
    return 0;
}

int wave_start(struct wave_dev* dev)
{
    if (!dev || dev->dir != WAVE_IN)
        return EINVAL;
    std::lock_guard<std::mutex> g(dev->lock);
    dev->started = true;
    dev->cv.notify_all();
    return 0;
}

int wave_stop(struct wave_dev* dev)
{
    std::vector<wave_hdr*> done;

    if (!dev || dev->dir != WAVE_IN)
        return EINVAL;
    {
        std::unique_lock<std::mutex> g(dev->lock);
        wait_idle(dev, g);
        if (dev->started) {
            dev->started = false;
            dev->be->drop(dev->h);
            // Only a partly filled buffer goes back, with recorded telling how much is valid. With
            // three queued and 320 bytes in the first, that one returns with 320 and the other two
            // wait for the next start.
            if (!dev->queue.empty() && dev->progress)
                done.push_back(finish_front(dev));
        }
    }
    deliver(dev, done);
    return 0;
}

int wave_reset(struct wave_dev* dev)
{
    std::vector<wave_hdr*> done;

    if (!dev)
        return EINVAL;
    {
        std::unique_lock<std::mutex> g(dev->lock);
        wait_idle(dev, g);
        // Capture needs a new wave_start after a reset.
        dev->started = false;
        dev->be->drop(dev->h);
        while (!dev->queue.empty())
            done.push_back(finish_front(dev));
    }
    deliver(dev, done);
    return 0;
}

int wave_close(struct wave_dev* dev)
{
    if (!dev)
        return EINVAL;
    // The driver thread cannot join itself, so a close from its own callback is refused and the
    // device stays open.
    if (dev->thread.get_id() == std::this_thread::get_id())
        return EDEADLK;

    wave_reset(dev);
    {
        std::lock_guard<std::mutex> g(dev->lock);
        dev->quit = true;
        dev->cv.notify_all();
    }
    dev->thread.join();
    // Only after the join, since the driver uses the handle until it ends. The callback still gets
    // a live dev; the pointer is dead once this function returns.
    dev->be->close(dev->h);
    dev->cb(dev, WAVE_CLOSE, nullptr, dev->arg);
    delete dev;
    return 0;
}
