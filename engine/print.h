#pragma once

#include <cstdarg>

/*
 * The engine's printing. Everything the engine and the stack print is
 * formatted (with libre's conversions: %m %r %j %J %b %H ...) into one
 * 4096-byte buffer on the caller's stack and handed to one process-wide
 * handler, always with level 1. A text longer than 4095 characters is
 * dropped whole (never cut), and so is every text while no handler is set;
 * both return -1.
 *
 * libre already exports re_printf/re_vprintf, so ours are eng_printf and
 * eng_vprintf. Safe to call from any thread; the handler must be too.
 */

typedef void(eng_print_h)(int level, const char *text);

/* Stores the handler (null drops every text) and routes libre's own debug
 * output (dbg_printf, up to the level given to dbg_init) into the same path.
 */
void eng_print_handler_set(eng_print_h *h);
int eng_vprintf(const char *fmt, va_list ap);
/* No printf format attribute: libre's conversions (%m, %r, %J...) differ from
 * printf's. */
int eng_printf(const char *fmt, ...);

/* Levels of the engine's own lines; all of them are printed. */
#define eng_warning(...) eng_printf(__VA_ARGS__)
#define eng_notice(...) eng_printf(__VA_ARGS__)
#define eng_info(...) eng_printf(__VA_ARGS__)
