#pragma once

/*
 * Module registry. Built-in modules (codecs, sound drivers, file sources,
 * filters, media NAT, presence applications) are linked into the program
 * and found by name; codec modules come as shared objects from the
 * profile's "modules" folder. Every loaded module sits in one list in
 * loading order and is closed, in that order, by module_close().
 *
 * Engine thread only.
 */

#include <cstddef>

#include "engine/modules/vorn_module.h"

struct module;
struct list;

/* Empties the loaded-module list (closing what is still loaded). */
void module_init(void);
/* Closes every loaded module in loading order and releases libraries. */
void module_close(void);
/* Closes only the application modules (type "application": presence,
 * dialog-info), so that they take no new requests while the user agents
 * stop; the others stay until module_close(). */
void module_app_unload(void);

/* Loads the built-in module whose name equals name up to its first '.',
 * compared without regard to case. mp (may be NULL) receives the loaded
 * module, which the list owns. EINVAL: no such module; else init's error. */
int module_load(struct module **mp, const char *name);

/* Loads the codec module file (a bare file name) from folder (an absolute
 * path). ENOMEM: the path is longer than 255 characters; ENOENT: the
 * library does not open; ELIBBAD: not a module of this engine (no
 * "exports", another ABI version, no validate_dll or it refused); else
 * init's error. */
int module_load_dll(struct module **mp, const char *folder, const char *file);

const char *module_name(const struct module *m);
/* The loaded modules in loading order; each element's data is a
 * struct module. */
const struct list *module_list(void);

/* The table of built-in module records, NULL-terminated. Every built-in
 * module adds its exports_<name> record to engine/ua/module_table.cpp. */
extern const struct vorn_mod_export *const module_builtin_table[];
/* Replaces the table searched by module_load (NULL: the built-in one);
 * lets a test load modules of its own. */
void module_builtin_set(const struct vorn_mod_export *const *table);
