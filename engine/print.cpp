#include "engine/print.h"

#include <atomic>

extern "C" {
#include <re.h>
}

namespace {
std::atomic<eng_print_h*> print_handler{nullptr};
}

void eng_print_handler_set(eng_print_h* h)
{
    print_handler.store(h);
}

int eng_vprintf(const char* fmt, va_list ap)
{
    char buf[4096] = {0};
    eng_print_h* h = print_handler.load();
    int n = re_vsnprintf(buf, sizeof(buf), fmt, ap);
    if (n < 0 || n > 4095 || !h)
        return -1;
    h(1, buf);
    return n;
}

int eng_printf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = eng_vprintf(fmt, ap);
    va_end(ap);
    return n;
}
