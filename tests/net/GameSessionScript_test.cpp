// The script classes Zyn.CommonFnArgs and Zyn.GameSession: conversions against byte tables, the
// error texts, and a script that connects to a loopback peer, sends and receives through the
// callbacks.
#include "Classes/net/GameSession.h"
#include "Classes/net/GameSocket.h"

#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"
#include "support/ScriptFixture.h"
#include "support/TcpPeer.h"
#include "support/WireFrame.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using testsupport::TcpPeer;
using testsupport::waitReadable;

// The stream block and the current session are static and outlive a test, so the fixture resets
// both around each one.
class NetScriptTest : public testsupport::ScriptFixture {
 protected:
  void SetUp() override {
    testsupport::ScriptFixture::SetUp();
    // Streams made without arguments share this block, so bytes left by an earlier test could be
    // read by a later one. The table rows use only the first few bytes of it.
    std::memset(CommonFnArgs::ms_buf, 0, 64);
  }
  void TearDown() override {
    // Closing an open connection calls the script's disconnect callback, so it has to come before
    // the base fixture's TearDown.
    GameSession::CloseNet();
    testsupport::ScriptFixture::TearDown();
  }
  // One frame: the scheduler's ticks, then the end of the frame (autorelease pool).
  void frame(float dt = 0.05f) {
    // Script callbacks run inside update, so a stream they create lives until endFrame. In the
    // other order it would last through the next frame too.
    engine::Director::getInstance()->getScheduler()->update(dt);
    endFrame();
  }
  // Frames until the script expression `done` is true (bounded); waits for socket data.
  void framesUntil(const std::string& done, int limit = 400) {
    // Running out of frames is not reported here, so callers check the outcome themselves. 400
    // frames of 0.05 s make 20 s of scheduler time.
    for (int i = 0; i < limit && value(done) != "true"; ++i) {
      // Read again on each pass, because a script callback in the previous frame may have closed
      // or replaced the session.
      GameSession* s = GameSession::s_pGameSession;
      // A socket that is still connecting has nothing to receive, so the loop does not wait then
      // and simply runs the next frame.
      if (s && s->GetSocket() && s->GetSocket()->GetState() == SOCKET_STATE_CONNECTED)
        waitReadable(*s->GetSocket(), 50);
      frame();
    }
  }
};

using Case = testsupport::ScriptCase;

// Each row runs in a fixture of its own, so a session or a script variable made by one row is not
// there for the next.
class StreamScriptTable : public NetScriptTest, public ::testing::WithParamInterface<Case> {};

TEST_P(StreamScriptTable, GivesValueOrExactError) {
  // The helper defined below writes and reads through the same object w. Writing does not move the
  // read position, so the first ReadByte returns byte 0. Single-digit values get a leading 0 to
  // keep the hex columns even.
  const Case& c = GetParam();
  // bytes(f): runs f on a fresh writer, reads its bytes back through a second stream over the
  // same shared block (a writer reads from its start), as hex.
  run("function bytes(f, n) { var w = new Zyn.CommonFnArgs(); f(w); var s = [];"
      " for (var i = 0; i < n; i++) { var b = w.ReadByte(); s.push((b < 16 ? '0' : '') +"
      " b.toString(16).toUpperCase()); } return s.join(' '); }");
  testsupport::expectCase(c, run(c.snippet));
}

// Integers are stored low byte first and cut to their width: 300 is 0x12C and leaves 2C, 70000 is
// 0x11170 and leaves 70 11. WriteDWord differs at the top, where 4294967295 clamps to 7FFFFFFF
// while -1 gives four FF bytes. WriteInt64 takes [high, low] but ReadInt64 returns [low, high], so
// a value read cannot be written back without swapping its halves. WriteString puts a two-byte
// count of UTF-8 bytes in front, so one accented letter counts as 2. A short read gives 0, an
// empty string comes back as null.
const Case kStreamCases[] = {
    {"WriteByte_300", "bytes(function (w) { w.WriteByte(300); }, 1)", true, "2C"},
    {"WriteByte_minus_1", "bytes(function (w) { w.WriteByte(-1); }, 1)", true, "FF"},
    {"WriteDWord_minus_1", "bytes(function (w) { w.WriteDWord(-1); }, 4)", true, "FF FF FF FF"},
    {"WriteDWord_2_32_minus_1_clamps", "bytes(function (w) { w.WriteDWord(4294967295); }, 4)", true,
     "FF FF FF 7F"},
    {"WriteWord_70000", "bytes(function (w) { w.WriteWord(70000); }, 2)", true, "70 11"},
    {"WriteInt16_minus_2", "bytes(function (w) { w.WriteInt16(-2); }, 2)", true, "FE FF"},
    {"WriteInt64_high_word_first",
     "bytes(function (w) { w.WriteInt64(new Uint32Array([0, 1])); }, 8)", true,
     "01 00 00 00 00 00 00 00"},
    {"WriteInt64_2_32", "bytes(function (w) { w.WriteInt64(new Uint32Array([1, 0])); }, 8)", true,
     "00 00 00 00 01 00 00 00"},
    {"WriteFloat_single", "bytes(function (w) { w.WriteFloat(1.5); }, 4)", true, "00 00 C0 3F"},
    {"WriteString_e_acute", "bytes(function (w) { w.WriteString('\\u00e9'); }, 4)", true, "02 00 C3 A9"},
    {"WriteString_ends_at_NUL", "bytes(function (w) { w.WriteString('ab\\u0000cd'); }, 4)", true,
     "02 00 61 62"},
    {"WriteCString_abc", "bytes(function (w) { w.WriteCString('abc'); }, 4)", true, "61 62 63 00"},
    {"WriteStream_count", "bytes(function (w) { w.WriteStream('hello', 3); }, 3)", true, "68 65 6C"},
    {"WriteStream_past_the_string_writes_nothing",
     "var w = new Zyn.CommonFnArgs(); w.WriteStream('hi', 5); w.Enough(1)", true, "false"},
    {"WriteStream_negative_writes_nothing",
     "var w = new Zyn.CommonFnArgs(); w.WriteStream('hi', -1); w.Enough(1)", true, "false"},
    {"ReadDWord_all_ones",
     "var w = new Zyn.CommonFnArgs(); w.WriteDWord(-1); w.ReadDWord()", true, "4294967295"},
    {"ReadInt64_low_word_first",
     "var w = new Zyn.CommonFnArgs(); w.WriteInt64(new Uint32Array([0, 1])); "
     "var r = w.ReadInt64(); r.length + ':' + r[0] + ',' + r[1]",
     true, "2:1,0"},
    {"ReadString_empty_is_null",
     "var w = new Zyn.CommonFnArgs(); w.WriteString(''); w.ReadString() === null", true, "true"},
    {"ReadString_counted", "var w = new Zyn.CommonFnArgs(); w.WriteString('\\u00e9t\\u00e9'); w.ReadString()",
     true, "\xC3\xA9t\xC3\xA9"},
    {"ReadString_n", "var w = new Zyn.CommonFnArgs(); w.WriteStream('abcdef', 6); w.ReadString(4)", true,
     "abcd"},
    {"ReadString_ends_at_NUL",
     "var w = new Zyn.CommonFnArgs(); w.WriteStream('abc', 3); w.WriteByte(0); w.WriteStream('de', 2); "
     "w.ReadString(6)",
     true, "abc"},
    {"ReadString_count_not_integer", "new Zyn.CommonFnArgs().ReadString('x')", false,
     "wrong number of arguments"},
    {"ReadString_two_arguments", "new Zyn.CommonFnArgs().ReadString(1, 2)", false, "wrong number of arguments"},
    {"ReadCString", "var w = new Zyn.CommonFnArgs(); w.WriteCString('xy'); w.ReadCString()", true, "xy"},
    {"ReadInt8_minus_1", "var w = new Zyn.CommonFnArgs(); w.WriteByte(255); w.ReadInt8()", true, "-1"},
    {"ReadInt16", "var w = new Zyn.CommonFnArgs(); w.WriteInt16(-300); w.ReadInt16()", true, "-300"},
    {"ReadFloat_widened", "var w = new Zyn.CommonFnArgs(); w.WriteFloat(0.1); w.ReadFloat()", true,
     "0.10000000149011612"},
    {"ReadDouble", "var w = new Zyn.CommonFnArgs(); w.WriteDouble(0.1); w.ReadDouble()", true, "0.1"},
    {"short_read_is_zero", "new Zyn.CommonFnArgs().ReadDWord()", true, "0"},
    {"two_streams_share_their_bytes",
     "var a = new Zyn.CommonFnArgs(); a.WriteByte(1); var b = new Zyn.CommonFnArgs(); b.WriteByte(2); "
     "a.ReadByte()",
     true, "2"},
    {"constructor_one_argument", "new Zyn.CommonFnArgs(1)", false, "wrong number of arguments"},
    {"constructor_three_arguments", "new Zyn.CommonFnArgs(1, 2, 3)", false, "wrong number of arguments"},
    {"constructor_count_not_integer", "new Zyn.CommonFnArgs(0, 'x')", false, "wrong number of arguments"},
    {"blockless_stream_Enough", "var s = new Zyn.CommonFnArgs(null, 10); s.Enough(10) + ',' + s.Enough(11)",
     true, "true,false"},
    {"blockless_stream_reads_nothing", "var s = new Zyn.CommonFnArgs(null, 10); s.ReadDWord()", true, "0"},
    {"method_wrong_count", "new Zyn.CommonFnArgs().WriteByte()", false,
     "wrong number of arguments: 0, was expecting 1"},
    {"method_on_plain_object", "Zyn.CommonFnArgs.prototype.ReadByte.call({})", false, "Invalid Native Object"},
    {"method_lengths",
     "[Zyn.CommonFnArgs.prototype.WriteStream.length, Zyn.CommonFnArgs.prototype.ReadString.length].join()",
     true, "2,0"},
    {"twenty_four_methods_and_ctor", "Object.keys(Zyn.CommonFnArgs.prototype).length", true, "25"},
    {"declared_counts",
     "['WriteByte', 'WriteInt8', 'WriteWord', 'WriteInt16', 'WriteDWord', 'WriteInt', 'WriteInt64',"
     " 'WriteFloat', 'WriteDouble', 'WriteString', 'WriteCString', 'WriteStream', 'ReadByte', 'ReadInt8',"
     " 'ReadWord', 'ReadInt16', 'ReadDWord', 'ReadInt', 'ReadInt64', 'ReadFloat', 'ReadDouble', 'ReadString',"
     " 'ReadCString', 'Enough', 'ctor'].map(function (n) { return Zyn.CommonFnArgs.prototype[n].length; }).join('')",
     true, "1111111111120000000000010"},
    {"WriteInt8_minus_1", "bytes(function (w) { w.WriteInt8(-1); }, 1)", true, "FF"},
    {"WriteInt_minus_2", "bytes(function (w) { w.WriteInt(-2); }, 4)", true, "FE FF FF FF"},
    {"WriteDouble_1", "bytes(function (w) { w.WriteDouble(1); }, 8)", true, "00 00 00 00 00 00 F0 3F"},
    {"WriteString_number_as_text", "bytes(function (w) { w.WriteString(12); }, 4)", true, "02 00 31 32"},
    {"ReadByte_of_Int8_minus_1", "var w = new Zyn.CommonFnArgs(); w.WriteInt8(-1); w.ReadByte()", true, "255"},
    {"ReadWord_of_Int16_minus_2", "var w = new Zyn.CommonFnArgs(); w.WriteInt16(-2); w.ReadWord()", true,
     "65534"},
    {"ReadInt_minus_2", "var w = new Zyn.CommonFnArgs(); w.WriteInt(-2); w.ReadInt()", true, "-2"},
    {"ReadCString_empty_is_null",
     "var w = new Zyn.CommonFnArgs(); w.WriteCString(''); w.ReadCString() === null", true, "true"},
    {"Enough_not_integer", "new Zyn.CommonFnArgs().Enough('x')", false, "Error processing arguments"},
    {"ctor_hook_writes_the_shared_block",
     "var S = Zyn.CommonFnArgs.extend({}); var s = new S(); s.WriteByte(7); var t = new Zyn.CommonFnArgs();"
     " t.WriteByte(9); s.Enough(1) + ',' + s.ReadByte()",
     true, "true,9"},
};
// The row name becomes part of the test name, so names must be unique within a table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CommonFnArgs, StreamScriptTable, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A row that needs a session calls InitNet itself, and the first row relies on none being left
// over from an earlier test. The error texts differ on purpose of the check: instance methods and
// this constructor give the actual and expected counts, while the statics say only "wrong number
// of arguments". A non-stream passed to SendRawData is an "Invalid Native Object", but a code that
// is not an integer is "Error processing arguments". An object made with new is separate and does
// not become Instance().
const Case kSessionCases[] = {
    {"Instance_before_InitNet", "Zyn.GameSession.Instance()", true, "null"},
    {"Instance_is_the_same_object",
     "Zyn.GameSession.InitNet(); Zyn.GameSession.Instance() === Zyn.GameSession.Instance()", true, "true"},
    {"static_wrong_count", "Zyn.GameSession.InitNet(1)", false, "wrong number of arguments"},
    {"SendRawData_number", "Zyn.GameSession.InitNet(); Zyn.GameSession.SendRawData(1, 5)", false,
     "Invalid Native Object"},
    {"SendRawData_wrong_class",
     "Zyn.GameSession.InitNet(); Zyn.GameSession.SendRawData(1, Zyn.GameSession.Instance())", false,
     "Invalid Native Object"},
    {"SendRawData_code_not_integer",
     "Zyn.GameSession.InitNet(); Zyn.GameSession.SendRawData('x', new Zyn.CommonFnArgs())", false,
     "Error processing arguments"},
    {"SendRawData_count", "Zyn.GameSession.SendRawData(1)", false, "wrong number of arguments"},
    {"constructor_one_argument", "new Zyn.GameSession(1)", false, "wrong number of arguments: 1, was expecting 0"},
    {"constructor_makes_a_separate_session",
     "Zyn.GameSession.InitNet(); new Zyn.GameSession() !== Zyn.GameSession.Instance()", true, "true"},
    {"IsActive_without_socket", "new Zyn.GameSession().IsActive()", true, "false"},
    {"ConnectNewSock_wrong_count", "new Zyn.GameSession().ConnectNewSock('127.0.0.1')", false,
     "wrong number of arguments: 1, was expecting 2"},
    {"eight_methods_and_ctor", "Object.keys(Zyn.GameSession.prototype).length", true, "9"},
    {"four_statics", "Object.keys(Zyn.GameSession).sort().join()", true, "CloseNet,InitNet,Instance,SendRawData"},
    {"declared_counts",
     "var p = Zyn.GameSession.prototype, c = Zyn.GameSession;"
     " [p.IsActive, p.ConnectNewSock, p.ReleaseGameSock, p.SendData, p.BeginUpdateTick, p.EndUpdateTick,"
     " p.BeginUpdateConnectingTick, p.EndUpdateConnectingTick, p.ctor, c.InitNet, c.CloseNet, c.Instance,"
     " c.SendRawData].map(function (f) { return f.length; }).join('')",
     true, "0203000000002"},
    {"SendData_wrong_count", "new Zyn.GameSession().SendData(1, 'a')", false,
     "wrong number of arguments: 2, was expecting 3"},
    {"ReleaseGameSock_without_socket", "new Zyn.GameSession().ReleaseGameSock()", true, "undefined"},
    {"ticks_from_a_script",
     "var s = new Zyn.GameSession(); [s.BeginUpdateTick(), s.EndUpdateTick(), s.BeginUpdateConnectingTick(),"
     " s.EndUpdateConnectingTick()].length",
     true, "4"},
    {"ConnectNewSock_failing_at_once_is_still_true",
     "Zyn.GameSession.InitNet(); Zyn.GameSession.Instance().ConnectNewSock('no such host.invalid', 1)", true,
     "true"},
    {"CloseNet_twice", "Zyn.GameSession.InitNet(); Zyn.GameSession.CloseNet(); Zyn.GameSession.CloseNet()", true,
     "undefined"},
};

// A class of its own keeps the two tables apart, since an instantiation runs its rows through
// every TEST_P of its suite.
class SessionScriptTable : public NetScriptTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SessionScriptTable, GivesValueOrExactError) {
  const Case& c = GetParam();
  testsupport::expectCase(c, run(c.snippet));
}

INSTANTIATE_TEST_SUITE_P(GameSession, SessionScriptTable, ::testing::ValuesIn(kSessionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetScriptTest, AfterCloseNetTheOldObjectIsDetached) {
  run("Zyn.GameSession.InitNet(); var old = Zyn.GameSession.Instance();");
  // The script variable still holds the old object, but its native session is gone. A call through
  // it must raise a script error and not reach freed memory.
  run("Zyn.GameSession.CloseNet();");
  EXPECT_EQ(error("old.IsActive()"), "Invalid Native Object");
  EXPECT_EQ(value("Zyn.GameSession.Instance()"), "null");
}

TEST_F(NetScriptTest, AStreamLivesForTheFrameItWasMadeIn) {
  // The native stream belongs to the frame's autorelease pool. Keeping the script object in a
  // global does not keep the native side alive, so the same call works before endFrame and fails
  // after it.
  run("var kept = new Zyn.CommonFnArgs(); kept.WriteByte(1);");
  EXPECT_EQ(value("kept.Enough(1)"), "true");
  endFrame();
  EXPECT_EQ(error("kept.Enough(1)"), "Invalid Native Object");
}

TEST_F(NetScriptTest, AScriptConnectsSendsAndReceives) {
  TcpPeer peer;
  // The packet reader starts at the code word, so ReadWord has to come first. The final Enough(1)
  // shows whether a byte is left over after the fields. The handler also stores its reader in a
  // global, to be tried again after the call has ended.
  run("var got = []; var connects = []; var disconnects = [];"
      "function OnNetConnectCallback(code) { connects.push(code); }"
      "function OnNetDisconnectCallback(code) { disconnects.push(code); }"
      "function OnNetPacketHandle(p) {"
      "  var code = p.ReadWord();"
      "  got.push(code + ':' + p.ReadDWord() + ':' + p.ReadString() + ':' + p.Enough(1));"
      "  kept = p;"
      "}"
      "Zyn.GameSession.InitNet();"
      "var session = Zyn.GameSession.Instance();");
  // The answer says only that the call was taken. Whether the connection stands is told later,
  // through the connect callback.
  EXPECT_EQ(value("session.ConnectNewSock('127.0.0.1', " + std::to_string(peer.port()) + ")"), "true");
  // The system completes the connection from the listen queue, so the client can report success
  // before the peer calls accept.
  framesUntil("connects.length > 0");
  ASSERT_EQ(value("connects.join()"), "0");
  ASSERT_TRUE(peer.accept());
  EXPECT_EQ(value("session.IsActive()"), "true");

  // A request built from a stream, sent under code 300.
  run("var req = new Zyn.CommonFnArgs(); req.WriteDWord(7); req.WriteString('hi');"
      "Zyn.GameSession.SendRawData(300, req);");
  // The length counts its own header: 4 + 4 for the number + 2 for the string count + 2 for "hi" =
  // 12. Code 300 travels as 2C 01. The explicit size is needed because the literal contains zero
  // bytes.
  EXPECT_EQ(peer.read(12), std::string("\x0C\x00\x2C\x01\x07\x00\x00\x00\x02\x00hi", 12));
  // SendData with a string.
  run("session.SendData(9, 'xyz', 3)");
  // The same framing around a plain string: 4 header bytes + 3 = 7, then code 9.
  EXPECT_EQ(peer.read(7), std::string("\x07\x00\x09\x00xyz", 7));

  // Two answers in one write.
  auto answer = [](unsigned short code, uint32_t n, const std::string& s) {
    // Lays the payload out as the script handler reads it: the number low byte first, then a
    // two-byte count and the text. The high count byte is fixed at zero, so the text must stay
    // under 256 bytes.
    std::string p;
    for (int i = 0; i < 4; ++i) p += static_cast<char>((n >> (8 * i)) & 0xFF);
    p += static_cast<char>(s.size());
    p += '\0';
    p += s;
    return testsupport::wireFrame(code, p);
  };
  // Both frames can arrive in one receive and have to be split again by their lengths. 4000000000
  // is above the signed 32-bit range, so it also checks that ReadDWord gives an unsigned number.
  ASSERT_TRUE(peer.write(answer(301, 42, "ok") + answer(302, 4000000000u, "\xC3\xA9")));
  framesUntil("got.length >= 2");
  // The false at the end of each entry means that the reader held nothing beyond the string, so
  // the first packet's reader does not run on into the second.
  EXPECT_EQ(value("got.join('|')"), "301:42:ok:false|302:4000000000:\xC3\xA9:false");
  // The reader lived only during its call.
  EXPECT_EQ(error("kept.ReadByte()"), "Invalid Native Object");

  // The server closes: the disconnect reaches the script with 12.
  peer.close();
  // The close is noticed when a tick tries to receive, so frames have to run before the callback
  // can come.
  framesUntil("disconnects.length > 0");
  EXPECT_EQ(value("disconnects.join()"), "12");
  EXPECT_EQ(value("session.IsActive()"), "false");
}

TEST_F(NetScriptTest, WithoutAPacketHandlerPacketsAreFreedWithoutAScriptCall) {
  TcpPeer peer;
  // The name exists as a global but holds undefined, which must count as having no handler.
  run("var connected = false; function OnNetConnectCallback(code) { connected = code === 0; }"
      "var OnNetPacketHandle = undefined;"
      "Zyn.GameSession.InitNet();"
      "Zyn.GameSession.Instance().ConnectNewSock('127.0.0.1', " + std::to_string(peer.port()) + ");");
  framesUntil("connected");
  ASSERT_TRUE(peer.accept());
  // Two frames in nine bytes: a bare header with code 1, then length 5 with code 2 and the single
  // byte 09.
  ASSERT_TRUE(peer.write(std::string("\x04\x00\x01\x00\x05\x00\x02\x00\x09", 9)));
  // No callback announces these packets, so the test runs a fixed number of frames and has no
  // event to wait for.
  for (int i = 0; i < 10; ++i) {
    waitReadable(*GameSession::s_pGameSession->GetSocket(), 20);
    frame();
  }
  // The packets must leave the queue although no script takes them, the connection must stay up,
  // and no script error may be reported.
  EXPECT_EQ(GameSession::s_pGameSession->GetQueuedCount(), 0u);
  EXPECT_TRUE(GameSession::s_pGameSession->IsActive());
  EXPECT_TRUE(reports().empty());
}

TEST_F(NetScriptTest, ACallbackThatIsNotAFunctionIsReportedAsAScriptError) {
  // Unlike undefined, the number 5 counts as a handler that is present. The call is attempted and
  // fails in the engine.
  run("var OnNetConnectCallback = 5; Zyn.GameSession.InitNet();");
  // The host name cannot be resolved, so the connect fails inside this call and the callback runs
  // without any frame.
  run("Zyn.GameSession.Instance().ConnectNewSock('no such host.invalid', 1)");
  EXPECT_FALSE(reports().empty()) << "calling a number fails inside the script engine";
}

TEST_F(NetScriptTest, ScriptsMayCloseTheSessionFromInsideTheirCallbacks) {
  TcpPeer peer;
  // The callbacks nest: the handler for packet 1 calls CloseNet, which reports disconnect 10
  // before it returns, and that callback calls InitNet. The old session is being closed while its
  // own packet delivery is still on the call stack.
  run("var seen = [];"
      "function OnNetConnectCallback(code) { seen.push('c' + code); }"
      "function OnNetDisconnectCallback(code) { seen.push('d' + code); Zyn.GameSession.InitNet(); }"
      "function OnNetPacketHandle(p) { seen.push('p' + p.ReadWord()); Zyn.GameSession.CloseNet(); }"
      "Zyn.GameSession.InitNet();"
      "Zyn.GameSession.Instance().ConnectNewSock('127.0.0.1', " + std::to_string(peer.port()) + ");");
  framesUntil("seen.length > 0");
  ASSERT_TRUE(peer.accept());
  // Two bare headers in one write, codes 1 and 2. The second is there to show that a packet still
  // waiting when its session is closed is not delivered.
  ASSERT_TRUE(peer.write(std::string("\x04\x00\x01\x00\x04\x00\x02\x00", 8)));
  framesUntil("seen.length >= 3");
  // Further frames give a leftover tick or packet of the old session the chance to show up in the
  // list.
  for (int i = 0; i < 5; ++i) frame();
  // The packet handler closed the session; its disconnect callback made a new one.
  EXPECT_EQ(value("seen.join()"), "c0,p1,d10");
  // The session made inside the callback must survive the rest of CloseNet, so the outer call may
  // not clear the instance after the callback has set a new one.
  EXPECT_EQ(value("Zyn.GameSession.Instance() !== null"), "true");
  EXPECT_TRUE(peer.waitForClose());
}

TEST_F(NetScriptTest, ConnectNewSockAnswersTrueAlsoOnASessionBeingClosed) {
  TcpPeer peer;
  // The port is kept as text because it is pasted into two script snippets.
  const std::string port = std::to_string(peer.port());
  run("var connected = false, answers = [];"
      "function OnNetConnectCallback(code) { connected = code === 0; }"
      "Zyn.GameSession.InitNet();"
      "var old = Zyn.GameSession.Instance();"
      "old.ConnectNewSock('127.0.0.1', " + port + ");");
  framesUntil("connected");
  ASSERT_TRUE(peer.accept());
  // The close reports the disconnect; the script asks the closing session to connect again.
  run("function OnNetDisconnectCallback(code) { answers.push(old.ConnectNewSock('127.0.0.1', " + port + ")); }"
      "Zyn.GameSession.CloseNet();");
  // No frame runs in between: the disconnect callback is called within CloseNet, so the answer is
  // already there.
  EXPECT_EQ(value("answers.join()"), "true");
  // Asking the closing session to connect does not bring it back as the current instance.
  EXPECT_EQ(value("Zyn.GameSession.Instance()"), "null");
}

}  // namespace
