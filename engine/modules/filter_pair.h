#pragma once

/*
 * Filter states for a filter whose sending and receiving side of one stream
 * work on one shared object (an echo canceller, a recorder). The object
 * lives in the stream's filter context slot: the side set up first makes it,
 * the other takes a reference, and each side's state holds one reference.
 */

#include <cerrno>

#include "engine/ua/aufilt.h"

extern "C" {
#include <re.h>
}

/* One side's state: the head the stream sees, then the shared object. */
template <typename Head, typename Shared> struct filter_pair_st {
	Head af; /* first: the stream sees this head */
	Shared *shared;
};

/* Points *sharedp at a new reference to the stream's shared object: the one
 * in *ctx, or a new one that it also stores in *ctx. */
template <typename Shared>
using filter_pair_shared_h = int(Shared **sharedp, void **ctx,
				 const struct aufilt_prm *prm);

template <typename Head, typename Shared>
void filter_pair_destructor(void *arg)
{
	auto *st = static_cast<struct filter_pair_st<Head, Shared> *>(arg);

	list_unlink(&st->af.le);
	mem_deref(st->shared);
}

/* The update handler of either side: sets the side up once (a state that is
 * already there is kept) with the shared object that sharedh gives. */
template <typename Head, typename Shared>
int filter_pair_update(Head **stp, void **ctx, const struct aufilt *af,
		       struct aufilt_prm *prm,
		       filter_pair_shared_h<Shared> *sharedh)
{
	using state = struct filter_pair_st<Head, Shared>;

	if (!stp || !ctx || !af || !prm)
		return EINVAL;
	if (*stp)
		return 0;

	auto *st = static_cast<state *>(
		mem_zalloc(sizeof(state),
			   filter_pair_destructor<Head, Shared>));
	if (!st)
		return ENOMEM;

	int err = sharedh(&st->shared, ctx, prm);
	if (err) {
		mem_deref(st);
		return err;
	}

	st->af.af = af;
	*stp = &st->af;
	return 0;
}

/* The shared object behind a side's head that filter_pair_update made. */
template <typename Shared, typename Head>
Shared *filter_pair_shared(const Head *st)
{
	return reinterpret_cast<const struct filter_pair_st<Head, Shared> *>(
		       st)
		->shared;
}
