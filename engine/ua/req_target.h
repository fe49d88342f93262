#pragma once

/*
 * The target of a request we send: it stands as it is in the request line
 * and inside the angle brackets of the To header, so a blank, a quote, an
 * angle bracket or a control character in it would give the peer a request
 * that does not parse (or one with lines of the caller's making).
 */

/* 0 when uri may stand there; EINVAL, with a log line that names the
 * request (method) and the target, when it is empty or holds one of the
 * characters above. */
int req_target_check(const char *method, const char *uri);

/* The characters above percent-escaped ("%20" for a blank), as a new
 * string in *escp; *escp NULL when uri holds none of them. */
int req_target_escape(char **escp, const char *uri);
