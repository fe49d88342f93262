/*
 * Both functions share one test for unfit characters: the check refuses a URI that holds one, the
 * escape rewrites just those bytes, so that its output passes the check.
 */
#include "engine/ua/req_target.h"

#include <cerrno>
#include <string>

extern "C" {
#include <re.h>
}

#include "engine/print.h"

namespace {

// Takes unsigned char because a signed char would make UTF-8 bytes from 0x80 up negative, and so
// control characters.
bool is_control(unsigned char c)
{
	return c < 0x20 || c == 0x7f;
}

bool is_refused(unsigned char c)
{
	return is_control(c) || c == ' ' || c == '"' || c == '<' || c == '>';
}

bool has_refused(const char *uri)
{
	for (const char *p = uri; *p; ++p) {
		if (is_refused((unsigned char)*p))
			return true;
	}
	return false;
}

}

int req_target_check(const char *method, const char *uri)
{
	std::string shown;
	int err = 0;

	if (!uri || !*uri) {
		err = EINVAL;
		goto out;
	}
	if (!has_refused(uri))
		goto out;

	/* The log line must stay one line. */
	for (const char *p = uri; *p; ++p)
		shown += is_control((unsigned char)*p) ? '?' : *p;
	eng_warning("%s to '%s' not sent: a blank, quote, angle bracket or "
		    "control character has no place in its target\n",
		    method ? method : "request", shown.c_str());
	err = EINVAL;

out:
	return err;
}

int req_target_escape(char **escp, const char *uri)
{
	static const char hex[] = "0123456789ABCDEF";
	std::string text;
	int err = 0;

	if (!escp || !uri)
		return EINVAL;

	*escp = nullptr;
	if (!has_refused(uri))
		goto out;

	for (const char *p = uri; *p; ++p) {
		const auto c = (unsigned char)*p;

		// A percent sign is kept, so existing escapes survive: "a%20b c" becomes "a%20b%20c".
		if (!is_refused(c)) {
			text += (char)c;
			continue;
		}
		text += '%';
		text += hex[c >> 4];
		text += hex[c & 0xf];
	}
	err = str_dup(escp, text.c_str());

out:
	return err;
}
