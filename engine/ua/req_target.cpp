#include "engine/ua/req_target.h"

#include <cerrno>
#include <string>

#include "engine/print.h"

namespace {

bool is_control(unsigned char c)
{
	return c < 0x20 || c == 0x7f;
}

bool is_refused(unsigned char c)
{
	return is_control(c) || c == ' ' || c == '"' || c == '<' || c == '>';
}

}

int req_target_check(const char *method, const char *uri)
{
	std::string shown;
	bool refused = false;
	int err = 0;

	if (!uri || !*uri) {
		err = EINVAL;
		goto out;
	}

	for (const char *p = uri; *p; ++p) {
		const auto c = (unsigned char)*p;

		refused = refused || is_refused(c);
		/* The log line must stay one line. */
		shown += is_control(c) ? '?' : (char)c;
	}
	if (refused) {
		eng_warning("%s to '%s' not sent: a blank, quote, angle "
			    "bracket or control character has no place in "
			    "its target\n", method ? method : "request",
			    shown.c_str());
		err = EINVAL;
	}

 out:
	return err;
}
