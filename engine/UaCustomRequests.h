#pragma once

#include "platform/AnsiString.h"

// The requests that scripts send with SendCustomRequest, remembered by uid
// until the script deletes them. Send hands each to the engine as a command;
// the callback dispatch stores the outcome with NotifyReply. GUI thread only:
// the table has no lock.
namespace UaCustomRequests {
struct Request {
	int uid = -1;
	AnsiString method;
	AnsiString uri;
	// As the script gave them; the queued command carries the normalised
	// copy.
	AnsiString extraHeaderLines;
	bool haveReply = false;
	int errorCode = 0;     // 0: a response arrived
	int sipStatusCode = 0; // 0 without a response
	AnsiString replyText;
};

// 0: queued and stored, uid set; -1: the command queue is full, nothing
// stored and uid untouched.
int Send(AnsiString uri, AnsiString method, AnsiString extraHeaderLines,
	 int &uid);
// 0: stored (a later result for the same uid overwrites the earlier);
// -1: no entry with that uid.
int NotifyReply(int uid, int error, int sipStatusCode, AnsiString replyText);
// The stored entry or null; valid until that entry is deleted or the table
// cleared.
Request *Get(int uid);
void Delete(int uid);
void Clear();

// The uid most recently handed out (0 before the first). Tests use the
// setter to reach the end of the int range; uids wrap from INT_MAX to 1.
int LastUid();
void SetLastUid(int uid);
} // namespace UaCustomRequests
