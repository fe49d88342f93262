/* Has a module record but never confirms it is one of ours. */
#include "engine/modules/vorn_module.h"

#define EXPORT __attribute__((visibility("default")))

static vorn_aucodec_register_h* register_cb;
static struct aucodec codec = {{0, 0, 0, 0}, 0, "VNOVALIDATE", 8000, 1, 0, 0, 0, 0, 0, 0, 0, 0};

static int module_init(void)
{
    if (register_cb)
        register_cb(&codec);
    return 0;
}

EXPORT const struct vorn_mod_export exports = {
    VORN_MODULE_ABI_VERSION, "vnovalidate", "codec", module_init, 0,
};

EXPORT void set_aucodec_register_cb(vorn_aucodec_register_h* f)
{
    register_cb = f;
}
