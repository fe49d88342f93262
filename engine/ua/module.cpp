#include "engine/ua/module.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>

#include "engine/print.h"
#include "engine/ua/aucodec.h"

extern "C" {
#include <re.h>
}

struct module {
	struct le le;
	const struct vorn_mod_export *me;
	void *lib; /* library handle of a codec module, or NULL */
};

namespace {

struct list modl = LIST_INIT;
const struct vorn_mod_export *const *builtins = module_builtin_table;

/* Longest path of a codec module library. */
constexpr size_t path_max = 255;

void module_destructor(void *arg)
{
	auto *m = static_cast<struct module *>(arg);

	list_unlink(&m->le);

	if (m->me && m->me->close) {
		int err = m->me->close();
		if (err)
			eng_warning("close: error (%m)\n", err);
	}

	if (m->lib)
		dlclose(m->lib);
}

/* Appends the module and runs its init; an init error removes it again
 * (its close runs). On error the library handle stays the caller's. */
int module_add(struct module **mp, const struct vorn_mod_export *me, void *lib)
{
	auto *m = static_cast<struct module *>(
		mem_zalloc(sizeof(struct module), module_destructor));
	int err = 0;

	if (!m)
		return ENOMEM;

	m->me = me;
	list_append(&modl, &m->le, m);

	if (me->init) {
		err = me->init();
		if (err) {
			mem_deref(m);
			goto out;
		}
	}

	m->lib = lib;
	if (mp)
		*mp = m;

out:
	return err;
}

/* The name up to its first '.' */
struct pl name_key(const char *name)
{
	struct pl key;
	pl_set_str(&key, name);

	const char *dot = static_cast<const char *>(memchr(key.p, '.', key.l));
	if (dot)
		key.l = dot - key.p;

	return key;
}

const struct vorn_mod_export *builtin_find(const struct pl *key)
{
	for (const struct vorn_mod_export *const *e = builtins; *e; ++e) {
		if ((*e)->name && 0 == pl_strcasecmp(key, (*e)->name))
			return *e;
	}
	return nullptr;
}

void *lib_symbol(void *lib, const char *sym)
{
	void *p = dlsym(lib, sym);
	if (!p)
		eng_warning("GetProcAddress: no symbol %s\n", sym);
	return p;
}

/* The engine's functions handed to a codec module */
void *host_mem_alloc(size_t size, vorn_mem_destroy_h *dh)
{
	return mem_zalloc(size, dh);
}

void host_mem_deref(void *data)
{
	mem_deref(data);
}

/* A bare file name: no folder part, nothing that leaves the folder. */
bool is_bare_name(const char *file)
{
	return file && *file && !strchr(file, '/') && 0 != strcmp(file, ".") &&
	       0 != strcmp(file, "..");
}

/* Hands over the engine's functions, each only when the module takes it,
 * then asks the module whether it is one of ours. */
int dll_handshake(void *lib, const struct vorn_mod_export *me)
{
	if (me->abi_version != VORN_MODULE_ABI_VERSION) {
		eng_warning("module ABI version %u, expected %u\n",
			    me->abi_version, VORN_MODULE_ABI_VERSION);
		return ELIBBAD;
	}

	if (auto *f = reinterpret_cast<vorn_set_mem_alloc_cb_h *>(
		    lib_symbol(lib, "set_mem_alloc_cb")))
		f(host_mem_alloc);
	if (auto *f = reinterpret_cast<vorn_set_mem_deref_cb_h *>(
		    lib_symbol(lib, "set_mem_deref_cb")))
		f(host_mem_deref);
	if (auto *f = reinterpret_cast<vorn_set_aucodec_register_cb_h *>(
		    lib_symbol(lib, "set_aucodec_register_cb")))
		f(aucodec_register);
	if (auto *f = reinterpret_cast<vorn_set_aucodec_unregister_cb_h *>(
		    lib_symbol(lib, "set_aucodec_unregister_cb")))
		f(aucodec_unregister);

	auto *validate = reinterpret_cast<vorn_validate_dll_h *>(
		lib_symbol(lib, "validate_dll"));
	if (!validate || validate() != 0)
		return ELIBBAD;

	return 0;
}

}

void module_init(void)
{
	module_close();
}

void module_close(void)
{
	/* Closing in loading order: the head goes first each time. */
	while (modl.head)
		mem_deref(modl.head->data);
}

void module_app_unload(void)
{
	struct le *le = modl.head;

	while (le) {
		auto *m = static_cast<struct module *>(le->data);
		le = le->next;
		if (m->me && m->me->type &&
		    0 == strcmp(m->me->type, "application"))
			mem_deref(m);
	}
}

int module_load(struct module **mp, const char *name)
{
	const struct vorn_mod_export *me;
	struct pl key;
	int err;

	if (!str_isset(name)) {
		err = EINVAL;
		goto out;
	}

	key = name_key(name);
	me = builtin_find(&key);
	if (!me) {
		err = EINVAL;
		goto out;
	}

	err = module_add(mp, me, nullptr);

out:
	if (err)
		eng_warning("module %s: %m\n", name ? name : "", err);

	return err;
}

int module_load_dll(struct module **mp, const char *folder, const char *file)
{
	char path[path_max + 1];
	const struct vorn_mod_export *me;
	void *lib = nullptr;
	int err;

	/* Only a file inside the modules folder is ever loaded, and always by
	 * its absolute path, never through the library search path. */
	if (!folder || folder[0] != '/' || !is_bare_name(file)) {
		err = EINVAL;
		goto out;
	}

	if (strlen(folder) + 1 + strlen(file) > path_max ||
	    re_snprintf(path, sizeof(path), "%s/%s", folder, file) < 0) {
		err = ENOMEM;
		goto out;
	}

	lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
	if (!lib) {
		const char *reason = dlerror();
		eng_warning("open: %s LoadLibraryA() failed\n", path);
		if (reason)
			eng_warning("open: %s\n", reason);
		err = ENOENT;
		goto out;
	}

	me = static_cast<const struct vorn_mod_export *>(
		lib_symbol(lib, "exports"));
	if (!me) {
		err = ELIBBAD;
		goto out;
	}

	err = dll_handshake(lib, me);
	if (err)
		goto out;

	err = module_add(mp, me, lib);
	if (!err)
		lib = nullptr; /* the module owns it now */

out:
	if (lib)
		dlclose(lib);
	if (err)
		eng_warning("module %s: %m\n", file ? file : "", err);

	return err;
}

const char *module_name(const struct module *m)
{
	return m && m->me ? m->me->name : nullptr;
}

const struct list *module_list(void)
{
	return &modl;
}

void module_builtin_set(const struct vorn_mod_export *const *table)
{
	builtins = table ? table : module_builtin_table;
}
