#ifndef VORN_MODULE_H
#define VORN_MODULE_H

/*
 * Vorn codec modules: the binary interface between the engine and a codec
 * module built as a shared object ("*.so" in the profile's "modules"
 * folder). Plain C, fixed-width types, no other header needed.
 *
 * A module exports, with C linkage:
 *
 *   const struct vorn_mod_export exports;      required
 *   int  validate_dll(void);                    required, must return 0
 *   void set_mem_alloc_cb(vorn_mem_alloc_h *);           optional
 *   void set_mem_deref_cb(vorn_mem_deref_h *);           optional
 *   void set_aucodec_register_cb(vorn_aucodec_register_h *);      optional
 *   void set_aucodec_unregister_cb(vorn_aucodec_unregister_h *);  optional
 *
 * The engine loads the library, checks exports.abi_version, hands over the
 * functions through the setters that exist, calls validate_dll() and then
 * exports.init(). init() registers the module's codecs with the register
 * function, close() must unregister every one of them: the library is
 * unloaded right after close() returns.
 *
 * Codec states (auenc_state, audec_state) are the module's own types; they
 * are allocated with the engine's allocator, and released by the engine
 * with its release function, so a state's cleanup belongs in the
 * destructor given to the allocator.
 */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a record below changes its layout or meaning. */
#define VORN_MODULE_ABI_VERSION 1u

/* Module record: built-in modules export it as exports_<name>, a module
 * library as "exports". init and close may be NULL. */
struct vorn_mod_export {
	uint32_t abi_version; /* VORN_MODULE_ABI_VERSION */
	const char *name;
	const char *type;   /* informative only ("codec", "filter" ...) */
	int (*init)(void);  /* 0 or an errno value */
	int (*close)(void); /* 0 or an errno value */
};

/* Engine memory: reference counted; the destructor runs when the last
 * reference goes. The allocator returns zeroed memory holding one
 * reference, or NULL. */
typedef void(vorn_mem_destroy_h)(void *data);
typedef void *(vorn_mem_alloc_h)(size_t size, vorn_mem_destroy_h *dh);
typedef void(vorn_mem_deref_h)(void *data);

/* Opaque to modules: the engine's SDP types and byte buffer. */
struct mbuf;
struct sdp_format;

/* The module's own codec states. */
struct auenc_state;
struct audec_state;
struct aucodec;

struct auenc_param {
	uint32_t ptime; /* packet time, ms */
};

/* Create (*aesp NULL) or update the encoder state. fmtp: the peer's
 * format parameters or NULL. */
typedef int(auenc_update_h)(struct auenc_state **aesp,
			    const struct aucodec *ac, struct auenc_param *prm,
			    const char *fmtp);
/* len: in the capacity of buf, out the bytes written. */
typedef int(auenc_encode_h)(struct auenc_state *aes, uint8_t *buf, size_t *len,
			    const int16_t *sampv, size_t sampc);
typedef int(audec_update_h)(struct audec_state **adsp,
			    const struct aucodec *ac, const char *fmtp);
/* sampc: in the capacity of sampv, out the samples written. */
typedef int(audec_decode_h)(struct audec_state *ads, int16_t *sampv,
			    size_t *sampc, const uint8_t *buf, size_t len);
/* Packet loss concealment; sampc as for decode. */
typedef int(audec_plc_h)(struct audec_state *ads, int16_t *sampv,
			 size_t *sampc);
/* SDP format parameters: writer and comparer (same form as the SDP
 * layer's handlers; data is the codec record). */
typedef int(aucodec_fmtp_enc_h)(struct mbuf *mb, const struct sdp_format *fmt,
				bool offer, void *data);
typedef bool(aucodec_fmtp_cmp_h)(const char *params1, const char *params2,
				 void *data);

/* Codec record, filled by the module and left unchanged while it is
 * registered. The first field is reserved for the engine's codec
 * registry: a module leaves it zero. A handler the codec lacks is NULL. */
struct aucodec {
	void *reg[4];	  /* reserved for the engine, zero */
	const char *pt;	  /* static RTP payload type ("9"), NULL: dynamic */
	const char *name; /* SDP encoding name, compared without case */
	uint32_t srate;	  /* RTP clock rate, Hz */
	uint8_t ch;	  /* channels */
	const char *fmtp; /* format parameters offered in SDP, or NULL */
	auenc_update_h *encupdh;
	auenc_encode_h *ench;
	audec_update_h *decupdh;
	audec_decode_h *dech;
	audec_plc_h *plch;
	aucodec_fmtp_enc_h *fmtp_ench;
	aucodec_fmtp_cmp_h *fmtp_cmph;
};

typedef void(vorn_aucodec_register_h)(struct aucodec *ac);
typedef void(vorn_aucodec_unregister_h)(struct aucodec *ac);

/* The exported functions' types, for the engine's lookups. */
typedef int(vorn_validate_dll_h)(void);
typedef void(vorn_set_mem_alloc_cb_h)(vorn_mem_alloc_h *f);
typedef void(vorn_set_mem_deref_cb_h)(vorn_mem_deref_h *f);
typedef void(vorn_set_aucodec_register_cb_h)(vorn_aucodec_register_h *f);
typedef void(vorn_set_aucodec_unregister_cb_h)(vorn_aucodec_unregister_h *f);

#ifdef __cplusplus
}
#endif

#endif
