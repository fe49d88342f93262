/* A well-behaved codec module: takes every engine function, offers one
 * codec whose encoder state lives in the engine's memory. */
#include "engine/modules/vorn_module.h"

#define EXPORT __attribute__((visibility("default")))

/* The engine fills these pointers through the exported setters below, and it has to do so before
   module_init runs. */
static vorn_mem_alloc_h* mem_alloc_cb;
static vorn_mem_deref_h* mem_deref_cb;
static vorn_aucodec_register_h* register_cb;
static vorn_aucodec_unregister_h* unregister_cb;

struct auenc_state
{
    uint32_t ptime;
};

static int enc_update(struct auenc_state** aesp, const struct aucodec* ac, struct auenc_param* prm,
                      const char* fmtp)
{
    (void)ac;
    (void)fmtp;
    if (!aesp || !prm)
        return 22;
    /* The state is allocated on the first call only; a later call with the same pointer just
       updates ptime. */
    if (!*aesp) {
        *aesp = mem_alloc_cb(sizeof(struct auenc_state), 0);
        if (!*aesp)
            return 12;
    }
    (*aesp)->ptime = prm->ptime;
    return 0;
}

/* Writes the packet time and the sample count: enough to see the state. */
static int enc_encode(struct auenc_state* aes, uint8_t* buf, size_t* len, const int16_t* sampv,
                      size_t sampc)
{
    (void)sampv;
    /* On entry len holds the room in buf, on return the bytes written. */
    if (*len < 2)
        return 28;
    buf[0] = (uint8_t)aes->ptime;
    /* The cast keeps the low eight bits: 160 samples are stored as 160, but 320 would read back as
       64. */
    buf[1] = (uint8_t)sampc;
    *len = 2;
    return 0;
}

static struct aucodec codec = {
    {0, 0, 0, 0}, 0, "VTEST", 8000, 1, "mode=1", enc_update, enc_encode, 0, 0, 0, 0, 0,
};

static int module_init(void)
{
    /* Fails with 22, EINVAL on Linux, unless these three are set. The unregister function may be
       missing, so module_close tests for it. */
    if (!register_cb || !mem_alloc_cb || !mem_deref_cb)
        return 22;
    register_cb(&codec);
    return 0;
}

static int module_close(void)
{
    if (unregister_cb)
        unregister_cb(&codec);
    return 0;
}

EXPORT const struct vorn_mod_export exports = {
    VORN_MODULE_ABI_VERSION, "vtest", "codec", module_init, module_close,
};

EXPORT int validate_dll(void)
{
    /* Zero accepts the engine; refuses.c returns 1 here and its load ends in ELIBBAD. */
    return 0;
}

EXPORT void set_mem_alloc_cb(vorn_mem_alloc_h* f)
{
    mem_alloc_cb = f;
}
EXPORT void set_mem_deref_cb(vorn_mem_deref_h* f)
{
    mem_deref_cb = f;
}
EXPORT void set_aucodec_register_cb(vorn_aucodec_register_h* f)
{
    register_cb = f;
}
EXPORT void set_aucodec_unregister_cb(vorn_aucodec_unregister_h* f)
{
    unregister_cb = f;
}
