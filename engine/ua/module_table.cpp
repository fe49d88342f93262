#include "engine/ua/module.h"

#include "engine/modules/aec_speex.h"
#include "engine/modules/aec_webrtc.h"
#include "engine/modules/aufile.h"
#include "engine/modules/aufile_mm.h"
#include "engine/modules/g711.h"
#include "engine/modules/g722.h"
#include "engine/modules/g726.h"
#include "engine/modules/gsm.h"
#include "engine/modules/l16.h"
#include "engine/modules/nullaudio.h"
#include "engine/modules/opus.h"
#include "engine/modules/portaudio.h"
#include "engine/modules/preproc.h"
#include "engine/modules/recorder.h"
#include "engine/modules/softvol.h"
#include "engine/modules/speex.h"
#include "engine/modules/winwave.h"
#include "engine/modules/winwave2.h"
#include "engine/ua/dialog_info.h"
#include "engine/ua/presence.h"
#include "engine/ua/stunnat.h"

/*
 * Built-in modules linked into the program. A module that is not listed
 * here is unknown to module_load (EINVAL), so the engine starts without
 * it; each module adds its record when it lands:
 *
 *     extern const struct vorn_mod_export exports_g711;
 *     ... &exports_g711,
 */

const struct vorn_mod_export *const module_builtin_table[] = {
	&exports_g711,	      &exports_g722,
	&exports_g726_32,     &exports_gsm,
	&exports_speex,	      &exports_l16,
	&exports_opus,	      &exports_aufile,
	&exports_aufile_mm,   &exports_nullaudio,
	&exports_portaudio,   &exports_winwave,
	&exports_winwave2,    &exports_stun,
	&exports_speex_aec,   &exports_webrtc_aec,
	&exports_speex_pp,    &exports_recorder,
	&exports_softvol,     &exports_presence,
	&exports_dialog_info, nullptr,
};
