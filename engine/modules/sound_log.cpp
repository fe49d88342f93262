#include "engine/modules/sound_log.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "config/Log.h"

namespace {

void alsa_error(const char *file, int line, const char *function, int err,
		const char *fmt, ...)
{
	char text[512];
	va_list ap;

	va_start(ap, fmt);
	vsnprintf(text, sizeof(text), fmt, ap);
	va_end(ap);
	if (err)
		LOG("ALSA lib %s:%d:(%s) %s: %s\n", file, line, function, text,
		    snd_strerror(err));
	else
		LOG("ALSA lib %s:%d:(%s) %s\n", file, line, function, text);
}

void jack_message(const char *text)
{
	LOG("JACK: %s\n", text ? text : "");
}

/* libjack comes with PortAudio's JACK host; we do not link it ourselves,
 * so its printers are looked up and set only when it is there. */
void jack_printers(void)
{
	using set_printer = void (*)(void (*)(const char *));
	const char *names[] = {"jack_set_error_function",
			       "jack_set_info_function"};

	for (const char *name : names) {
		auto set = reinterpret_cast<set_printer>(
			dlsym(RTLD_DEFAULT, name));
		if (set)
			set(jack_message);
	}
}

}

void sound_log_install(void)
{
	static std::once_flag once;

	std::call_once(once, [] {
		(void)snd_lib_error_set_handler(alsa_error);
		jack_printers();
	});
}
