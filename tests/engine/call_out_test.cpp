// Outgoing calls to a SIPp answering peer: SDP offer/answer, states and
// events, RTP both ways, hang-up by BYE.

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <re.h>
}

#include "engine/ua/audio.h"
#include "engine/ua/call.h"
#include "engine/ua/rtp_stream.h"
#include "engine/ua/ua.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/Sipp.h"
#include "tests/support/UaHarness.h"

namespace {

struct stream_stats call_stats(const struct call *call)
{
	struct stream_stats st{};
	stream_stats(audio_strm(call_audio(call)), &st);
	return st;
}

class CallOutTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(0, core_.Error());
		ASSERT_EQ(0, ua_alloc(&ua_, "<sip:alice@127.0.0.1>;regint=0",
				      nullptr, "alice"));
	}
	void TearDown() override { mem_deref(ua_); }

	UaHarness core_;
	struct ua *ua_ = nullptr;
	struct call *call_ = nullptr;
};

TEST_F(CallOutTest, AnsweredCallCarriesRtpBothWaysAndEndsWithBye)
{
	Sipp sipp("uas_answer.xml", "", {"-rtp_echo"});
	ASSERT_TRUE(sipp.Start()) << sipp.Error();

	const std::string target = "sip:bob@" + sipp.HostPort();
	ASSERT_EQ(0, ua_connect(ua_, &call_, nullptr, target.c_str(), nullptr,
				nullptr));
	ASSERT_TRUE(call_);
	// A second dial while a call is current is refused.
	EXPECT_EQ(EALREADY, ua_connect(ua_, &call_, nullptr, target.c_str(),
				       nullptr, nullptr));

	ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_ESTABLISHED, 10000))
		<< sipp.Report();
	EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_OUTGOING));
	EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_TRYING));
	EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_RINGING));
	EXPECT_EQ(target, core_.Last(UA_EVENT_CALL_ESTABLISHED));
	EXPECT_EQ(CALL_STATE_ESTABLISHED, call_state(call_));
	EXPECT_STREQ("PCMU", audio_codec_name(call_audio(call_)));

	// Our packets go out and come back from SIPp's echo.
	// The send counter moves after the packet left, on the source's
	// thread, so an echo may be counted first: wait for both.
	ASSERT_TRUE(ReLoopRunUntil(
		[&] {
			return call_stats(call_).n_rx >= 10 &&
			       call_stats(call_).n_tx >= 10;
		},
		5000));
	EXPECT_EQ(0, stream_pt_enc(audio_strm(call_audio(call_))));

	// The INVITE offered the registered codecs and telephone events.
	const std::string msgs = sipp.Messages();
	EXPECT_NE(std::string::npos, msgs.find("a=rtpmap:0 PCMU/8000"));
	EXPECT_NE(std::string::npos, msgs.find("a=rtpmap:8 PCMA/8000"));
	EXPECT_NE(std::string::npos, msgs.find("telephone-event/8000"));
	EXPECT_NE(std::string::npos,
		  msgs.find("Allow: INVITE,ACK,BYE,CANCEL,OPTIONS,REFER,"
			    "NOTIFY,SUBSCRIBE,INFO"));

	ua_hangup(ua_, call_, 0, nullptr);
	EXPECT_EQ(nullptr, ua_call(ua_));
	ReLoopRunUntil([&] { return false; }, 300);
	EXPECT_EQ(0, sipp.Wait(10000)) << sipp.Report();
	// A hang-up of our own raises no closed event.
	EXPECT_EQ(0u, core_.Count(UA_EVENT_CALL_CLOSED));
}

TEST_F(CallOutTest, ProvisionalKindsAndRepeatedOk)
{
	Sipp sipp("uas_early_twice_ok.xml");
	ASSERT_TRUE(sipp.Start()) << sipp.Error();

	const std::string target = "sip:bob@" + sipp.HostPort();
	ASSERT_EQ(0, ua_connect(ua_, &call_, nullptr, target.c_str(), nullptr,
				nullptr));

	// 183 without SDP: early state, ringing (ringback) event.
	ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_RINGING, 5000))
		<< sipp.Report();
	EXPECT_EQ(CALL_STATE_EARLY, call_state(call_));
	EXPECT_EQ(0u, core_.Count(UA_EVENT_CALL_PROGRESS));

	// 180 with SDP: ringing state, progress (early media) event.
	ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_PROGRESS, 5000));
	EXPECT_EQ(CALL_STATE_RINGING, call_state(call_));
	EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_RINGING));

	// Two 200s: one established event.
	ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_ESTABLISHED, 5000));
	ReLoopRunUntil([&] { return false; }, 500);
	EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_ESTABLISHED));
	EXPECT_STREQ("PCMA", audio_codec_name(call_audio(call_)));

	ua_hangup(ua_, call_, 0, nullptr);
	EXPECT_EQ(0, sipp.Wait(10000)) << sipp.Report();
}

TEST_F(CallOutTest, DialTextBecomesUriOfTheAccount)
{
	// The account's host, port and transport parameter go into the dial
	// URI of a bare number; a full URI keeps its host but gets the
	// transport too.
	struct ua *ua2 = nullptr;
	ASSERT_EQ(0, ua_alloc(&ua2,
			      "<sip:carol@127.0.0.1:5070;transport=tcp>;regint=0",
			      nullptr, "carol"));
	mem_deref(ua_);  // only one call list in play
	ua_ = nullptr;

	struct {
		const char *target;
		const char *params;
		const char *expected;
	} cases[] = {
		{"123", nullptr, "sip:123@127.0.0.1:5070;transport=tcp"},
		{"sip:bob@127.0.0.9", nullptr,
		 "sip:bob@127.0.0.9;transport=tcp"},
		{"123", "user=phone",
		 "<sip:123@127.0.0.1:5070;user=phone;transport=tcp>"},
	};
	for (const auto &c : cases) {
		EnginePrintCapture cap;
		struct call *call = nullptr;
		ASSERT_EQ(0, ua_connect(ua2, &call, nullptr, c.target, c.params,
					nullptr));
		EXPECT_EQ(1u, cap.count(std::string("connecting to '") +
					c.expected + "'.."))
			<< c.target;
		ua_hangup(ua2, call, 0, nullptr);
	}
	EXPECT_EQ(EINVAL,
		  ua_connect(ua2, &call_, nullptr, "", nullptr, nullptr));
	mem_deref(ua2);
}

}
