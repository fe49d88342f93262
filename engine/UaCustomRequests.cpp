#include "engine/UaCustomRequests.h"

#include <climits>
#include <map>

#include "config/Log.h"
#include "engine/queues/ControlQueue.h"

namespace UaCustomRequests {
namespace {
// Built on first use, before any window asks, and freed at exit.
std::map<int, Request> &table()
{
	static std::map<int, Request> requests;
	return requests;
}

int lastUid = 0;

// 1, 2, 3, ... and after the largest int 1 again, skipping uids still held.
// The step is taken without signed overflow.
int nextUid()
{
	int uid = lastUid;
	do {
		uid = (uid <= 0 || uid == INT_MAX) ? 1 : uid + 1;
	} while (table().count(uid) != 0);
	return uid;
}
} // namespace

int Send(AnsiString uri, AnsiString method, AnsiString extraHeaderLines,
	 int &uid)
{
	const int next = nextUid();
	// The counter moves even when the push fails: the next send takes the
	// following uid, as a script that retries would expect.
	lastUid = next;
	if (ControlQueue::Instance()->SendCustomRequest(next, method, uri,
							extraHeaderLines) != 0)
		return -1;
	Request &r = table()[next];
	r = Request{};
	r.uid = next;
	r.method = method;
	r.uri = uri;
	r.extraHeaderLines = extraHeaderLines;
	uid = next;
	return 0;
}

int NotifyReply(int uid, int error, int sipStatusCode, AnsiString replyText)
{
	LOG("UaCustomRequests: NotifyReply for %d: err = %d, SIP status code "
	    "= %d\n",
	    uid, error, sipStatusCode);
	auto it = table().find(uid);
	if (it == table().end()) {
		LOG("UaCustomRequests: request uid %d not found\n", uid);
		return -1;
	}
	Request &r = it->second;
	r.haveReply = true;
	r.errorCode = error;
	r.sipStatusCode = sipStatusCode;
	r.replyText = replyText;
	return 0;
}

Request *Get(int uid)
{
	auto it = table().find(uid);
	return it == table().end() ? nullptr : &it->second;
}

void Delete(int uid)
{
	table().erase(uid);
}

void Clear()
{
	table().clear();
}

int LastUid()
{
	return lastUid;
}

void SetLastUid(int uid)
{
	lastUid = uid;
}
} // namespace UaCustomRequests
