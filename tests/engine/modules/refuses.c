/* A library that says it is not a module for this engine. */
#include "engine/modules/vorn_module.h"

#define EXPORT __attribute__((visibility("default")))

static vorn_aucodec_register_h* register_cb;
static struct aucodec codec = {{0, 0, 0, 0}, 0, "VREFUSES", 8000, 1, 0, 0, 0, 0, 0, 0, 0, 0};

static int module_init(void)
{
    if (register_cb)
        register_cb(&codec);
    return 0;
}

EXPORT const struct vorn_mod_export exports = {
    VORN_MODULE_ABI_VERSION, "vrefuses", "codec", module_init, 0,
};

EXPORT int validate_dll(void)
{
    return 1;
}
EXPORT void set_aucodec_register_cb(vorn_aucodec_register_h* f)
{
    register_cb = f;
}
