/* Takes every engine function but the release one; still a valid module. */
#include "engine/modules/vorn_module.h"

#define EXPORT __attribute__((visibility("default")))

static vorn_aucodec_register_h* register_cb;
static vorn_aucodec_unregister_h* unregister_cb;

/* Carries a payload type of its own, "98", which the test reads back after looking the codec up. */
static struct aucodec codec = {{0, 0, 0, 0}, "98", "VNODEREF", 16000, 2, 0, 0, 0, 0, 0, 0, 0, 0};

static int module_init(void)
{
    register_cb(&codec);
    return 0;
}

static int module_close(void)
{
    unregister_cb(&codec);
    return 0;
}

EXPORT const struct vorn_mod_export exports = {
    VORN_MODULE_ABI_VERSION, "vnoderef", "codec", module_init, module_close,
};

EXPORT int validate_dll(void)
{
    return 0;
}
/* The pointer is dropped because nothing here allocates. The function must still exist, since the
   test expects set_mem_deref_cb to be the only symbol logged as missing. */
EXPORT void set_mem_alloc_cb(vorn_mem_alloc_h* f)
{
    (void)f;
}
EXPORT void set_aucodec_register_cb(vorn_aucodec_register_h* f)
{
    register_cb = f;
}
EXPORT void set_aucodec_unregister_cb(vorn_aucodec_unregister_h* f)
{
    unregister_cb = f;
}
