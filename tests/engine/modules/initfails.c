/* Registers its codec, then fails to initialise: its close must undo it. */
#include "engine/modules/vorn_module.h"

#define EXPORT __attribute__((visibility("default")))

static vorn_aucodec_register_h* register_cb;
static vorn_aucodec_unregister_h* unregister_cb;
static struct aucodec codec = {{0, 0, 0, 0}, 0, "VINITFAILS", 8000, 1, 0, 0, 0, 0, 0, 0, 0, 0};

static int module_init(void)
{
    /* Registration comes before the error, so there is something for module_close to undo. */
    register_cb(&codec);
    return 28; /* ENOSPC */
}

static int module_close(void)
{
    /* Called although module_init failed. It passes the same object that was registered, and the
       test then expects VINITFAILS to be gone. */
    unregister_cb(&codec);
    return 0;
}

EXPORT const struct vorn_mod_export exports = {
    VORN_MODULE_ABI_VERSION, "vinitfails", "codec", module_init, module_close,
};

EXPORT int validate_dll(void)
{
    return 0;
}
EXPORT void set_aucodec_register_cb(vorn_aucodec_register_h* f)
{
    register_cb = f;
}
EXPORT void set_aucodec_unregister_cb(vorn_aucodec_unregister_h* f)
{
    unregister_cb = f;
}
