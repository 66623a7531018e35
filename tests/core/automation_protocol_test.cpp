/*
 * Checks the automation wire protocol in three layers: typed Variant values encoded to and decoded
 * from JSON objects, Request and Response messages built on those values, and length-prefixed
 * framing of messages over a byte stream or socket. Each value test encodes, serializes through
 * compact JSON text and decodes again, and it demands the same type tag and equality; malformed
 * JSON must decode to an empty optional. The Framing fixture opens a fresh AF_UNIX socket pair for
 * each test and closes any descriptor not set to -1, so a test that closes one end itself marks it
 * -1 first.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QJsonDocument>

#include "platform/automation_codec.h"
#include "platform/automation_framing.h"
#include "platform/automation_value.h"

using namespace qn;
using namespace qn::wire;

namespace {

// One value to send: a trace label, the value, and the "t" tag its JSON object must carry.
struct RoundTripCase {
    const char* label;
    Variant value;
    const char* tag;
};

TEST(AutomationVariant, EveryTypeSurvivesTheWireWithItsType) {
    const QString unicode =
        QString::fromUtf8("Gr\u00fc\u00dfe \u2014 \u6587\u5b57 \U0001F600 \"q\"\n\\");
    // Covers the limits of both integer widths and both Booleans. A codec that stored a narrow
    // integer in a wider one, or a Boolean as a number, fails the type check below even if the
    // numbers match.
    const RoundTripCase cases[] = {
        {"empty", Variant(), "empty"},
        {"true", Variant(true), "bool"},
        {"false", Variant(false), "bool"},
        {"i2 one", Variant(qint16(1)), "i2"},
        {"i2 min", Variant(qint16(-32768)), "i2"},
        {"i2 max", Variant(qint16(32767)), "i2"},
        {"i4 one", Variant(qint32(1)), "i4"},
        {"i4 min", Variant(qint32(-2147483647 - 1)), "i4"},
        {"i4 max", Variant(qint32(2147483647)), "i4"},
        {"r8", Variant(-1.5e300), "r8"},
        {"r8 whole", Variant(2.0), "r8"},
        {"empty text", Variant(QString()), "str"},
        {"unicode text", Variant(unicode), "str"},
        {"object", Variant::objectId(42), "obj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QJsonObject json = EncodeVariant(c.value);
        EXPECT_EQ(json.value("t").toString(), QLatin1String(c.tag));
        // Through text, as it travels.
        const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
        // Decoding the reparsed text rather than the QJsonObject catches values that change on
        // their way through JSON text, such as the whole r8 2.0, which must still come back as r8.
        const auto back = DecodeVariant(QJsonDocument::fromJson(text).object());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->type(), c.value.type());
        EXPECT_TRUE(*back == c.value);
    }
}

TEST(AutomationVariant, IntegerAndLongStayDistinct) {
    // Equality compares types as well as numbers, so an i2 one and an i4 one differ.
    EXPECT_FALSE(Variant(qint16(1)) == Variant(qint32(1)));
    EXPECT_EQ(DecodeVariant(EncodeVariant(Variant(qint16(0))))->type(), Variant::Type::Int16);
    EXPECT_EQ(DecodeVariant(EncodeVariant(Variant(qint32(0))))->type(), Variant::Type::Int32);
    // A string literal is text, never a Boolean.
    EXPECT_EQ(Variant("").type(), Variant::Type::String);
    // A plain int literal makes an i4, the same type as qint32.
    EXPECT_EQ(Variant(0).type(), Variant::Type::Int32);
}

TEST(AutomationVariant, MalformedValuesAreRejected) {
    // Each entry breaks one rule: i2 40000 is past 32767, 1.5 is a fraction for an integer tag,
    // 2147483648 is one above the i4 maximum, "v" is missing, a JSON value has the wrong type for
    // its tag, an object id is negative, the tag is one the codec refuses, or there is no "t" at
    // all.
    const char* bad[] = {
        R"({"t":"i2","v":40000})", R"({"t":"i2","v":1.5})", R"({"t":"i4","v":2147483648})",
        R"({"t":"i4"})",           R"({"t":"bool","v":1})", R"({"t":"str","v":3})",
        R"({"t":"obj","v":-1})",   R"({"t":"date","v":0})", R"({"v":1})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DecodeVariant(QJsonDocument::fromJson(text).object()).has_value());
    }
}

TEST(AutomationVariant, ConversionsWidenAndReportFaults) {
    EXPECT_EQ(Variant(qint16(-3)).toInt32(), -3);
    // A true Boolean converts to -1, not 1.
    EXPECT_EQ(Variant(true).toInt32(), -1);
    EXPECT_EQ(Variant().toString(), QString());
    EXPECT_EQ(Variant(2.5).toInt32(), 2);  // half to even
    // Narrowing 40000 to i2 and converting the text "7" to i4 both throw RuntimeError, each with
    // its own number (6 and 13); FAIL() is reached only if nothing is thrown.
    try {
        Variant(qint32(40000)).toInt16();
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    try {
        Variant("7").toInt32();
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 13);
    }
}

TEST(AutomationMessages, RequestKeepsNamedArgumentsInOrderWithTypes) {
    Request request;
    request.id = 9;
    request.op = "call";
    request.obj = 3;
    request.name = "PrintOut";
    request.args = {Variant("/docs/a.doc")};
    // Named arguments are a list of name and value pairs, so the loop below checks their order and
    // each value's type (text, i4, i2, bool) after the round trip.
    request.named = {{"fileName", Variant("")},
                     {"Range", Variant(qint32(0))},
                     {"Copies", Variant(qint16(1))},
                     {"Collate", Variant(true)}};
    const auto back = DecodeRequest(EncodeRequest(request));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->id, 9);
    EXPECT_EQ(back->op, "call");
    EXPECT_EQ(back->obj, 3);
    EXPECT_EQ(back->name, "PrintOut");
    EXPECT_EQ(back->args, request.args);
    ASSERT_EQ(back->named.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back->named[i].name, request.named[i].name);
        EXPECT_EQ(back->named[i].value.type(), request.named[i].value.type());
        EXPECT_TRUE(back->named[i].value == request.named[i].value);
    }
}

TEST(AutomationMessages, ResponsesCarryResultOrError) {
    // success carries the id and a result, here object id 8; failure carries the id, an error
    // number and a description.
    const auto ok = DecodeResponse(EncodeResponse(Response::success(4, Variant::objectId(8))));
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->ok);
    EXPECT_EQ(ok->id, 4);
    EXPECT_EQ(ok->result.objectId(), 8);

    const auto failed =
        DecodeResponse(EncodeResponse(Response::failure(5, -2147221504, "No document \u00e9")));
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->ok);
    EXPECT_EQ(failed->number, -2147221504);
    EXPECT_EQ(failed->description, QString::fromUtf8("No document \u00e9"));

    // A top-level array, a failure without number and description, a named pair that lacks its
    // value, and text that is not complete JSON are all refused.
    EXPECT_FALSE(DecodeResponse("[]").has_value());
    EXPECT_FALSE(DecodeResponse(R"({"id":1,"ok":false})").has_value());
    EXPECT_FALSE(DecodeRequest(R"({"id":1,"op":"get","named":[["x"]]})").has_value());
    EXPECT_FALSE(DecodeRequest("{").has_value());
}

TEST(AutomationMessages, AFailureKeepsItsKindAcrossTheWire) {
    // Walks every FailureKind from None through Other, using the enum's integer values as the loop
    // counter.
    for (int k = int(FailureKind::None); k <= int(FailureKind::Other); ++k) {
        const auto kind = FailureKind(k);
        SCOPED_TRACE(FailureKindToken(kind).toStdString());
        const QByteArray bytes =
            EncodeResponse(Response::failure(6, -2147221503, "could not open", kind));
        // Without a kind the message is as it always was.
        EXPECT_EQ(bytes.contains("\"kind\""), kind != FailureKind::None);
        const auto back = DecodeResponse(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->kind, kind);
        EXPECT_EQ(back->description, "could not open");
    }
    // A kind from a newer server still marks the document as failed.
    const auto unknown = DecodeResponse(
        R"({"id":1,"ok":false,"number":5,"description":"x","kind":"struck-by-lightning"})");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->kind, FailureKind::Other);
    // A kind must be a string token: a number in its place rejects the whole response, while an
    // unknown token only maps to Other.
    EXPECT_FALSE(
        DecodeResponse(R"({"id":1,"ok":false,"number":5,"description":"x","kind":3})").has_value());
}

TEST(AutomationMessages, AFailureKeepsItsFolderAndTheWordsOfTheProgramThatFailed) {
    Response full = Response::failure(6, -2147221503, "no space left in /c", FailureKind::NoSpace);
    full.details = "SfxBaseModel::impl_store <file:///c/x.pdf> failed: 0x20d";
    full.place = "/c";
    const auto back = DecodeResponse(EncodeResponse(full));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->details, full.details);
    EXPECT_EQ(back->place, "/c");
    // Without them the message is as it always was.
    const QByteArray plain = EncodeResponse(Response::failure(6, 5, "x", FailureKind::Damaged));
    // details and place are written only when set, and a details value that is not a string makes
    // the response invalid.
    EXPECT_FALSE(plain.contains("details") || plain.contains("place"));
    EXPECT_FALSE(DecodeResponse(R"({"id":1,"ok":false,"number":5,"description":"x","details":7})")
                     .has_value());
}

class Framing : public ::testing::Test {
  protected:
    // SetUp asserts that socketpair succeeded; if it fails, fds_ keeps -1 and TearDown closes
    // nothing.
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
    void TearDown() override {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    int fds_[2] = {-1, -1};
};

TEST_F(Framing, ReaderAssemblesMessagesFromPartialReads) {
    const QByteArray first = QString::fromUtf8("{\"v\":\"\u00e4\u00f6\"}").toUtf8();
    const QByteArray second(70000, 'x');
    const QByteArray stream = Frame(first) + Frame(second) + Frame(QByteArray());
    // The first frame's length prefix is 12, the UTF-8 byte count of first: eight ASCII bytes plus
    // two characters of two bytes each.
    EXPECT_EQ(stream.left(4), QByteArray("\x00\x00\x00\x0c", 4));  // big-endian length

    MessageReader reader;
    QList<QByteArray> got;
    for (qsizetype i = 0; i < stream.size(); i += 3) {  // three bytes at a time
        reader.append(stream.mid(i, 3));
        while (auto m = reader.takeMessage()) got.append(*m);
        // Until 16 bytes (the 4-byte prefix plus 12 of payload) are in, no message may come out.
        // At i = 12 only 15 bytes are buffered; at i = 15 the 18 buffered bytes complete the first
        // frame.
        if (i + 3 < 4 + first.size()) {
            EXPECT_TRUE(got.isEmpty());
        }
    }
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0], first);
    EXPECT_EQ(got[1], second);
    // An empty payload still makes a message of its own.
    EXPECT_EQ(got[2], QByteArray());
}

TEST_F(Framing, OversizedLengthFailsTheReader) {
    MessageReader reader;
    reader.append(QByteArray("\x01\x00\x00\x01", 4));  // 16 MiB + 1
    // A length above the limit makes the reader fail at once, with no message, rather than wait
    // for the body.
    EXPECT_FALSE(reader.takeMessage().has_value());
    EXPECT_TRUE(reader.failed());
    // The writer refuses a payload one byte over kMaxMessageSize.
    EXPECT_FALSE(WriteMessage(fds_[0], QByteArray(kMaxMessageSize + 1, 'x')));
}

TEST_F(Framing, MessagesCrossASocketAndEndOfFileIsSeen) {
    ASSERT_TRUE(WriteMessage(fds_[0], "one"));
    ASSERT_TRUE(WriteMessage(fds_[0], QByteArray(200000, 'y')));  // more than one read's worth
    EXPECT_EQ(ReadMessage(fds_[1]), QByteArray("one"));
    EXPECT_EQ(ReadMessage(fds_[1])->size(), 200000);

    // A message cut short by the peer going away is no message.
    const QByteArray framed = Frame("truncated");
    // Only 6 of the 13 framed bytes go out: the 4-byte length and 2 bytes of "truncated". Shutting
    // down the write side then gives the reader end of file in the middle of a message.
    ASSERT_EQ(::write(fds_[0], framed.constData(), 6), 6);
    ::shutdown(fds_[0], SHUT_WR);
    EXPECT_FALSE(ReadMessage(fds_[1]).has_value());
}

TEST_F(Framing, NonBlockingReaderReportsEachState) {
    ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
    MessageReader reader;
    // With the descriptor non-blocking and nothing sent, readFrom reports WouldBlock instead of
    // waiting.
    EXPECT_EQ(reader.readFrom(fds_[1]), MessageReader::Status::WouldBlock);
    ASSERT_TRUE(WriteMessage(fds_[0], "hello"));
    EXPECT_EQ(reader.readFrom(fds_[1]), MessageReader::Status::Data);
    EXPECT_EQ(reader.takeMessage(), QByteArray("hello"));
    ::close(fds_[0]);
    fds_[0] = -1;
    // Once the peer is closed, the zero-byte read of end of file shows as Closed.
    EXPECT_EQ(reader.readFrom(fds_[1]), MessageReader::Status::Closed);
}

TEST_F(Framing, WritingToAVanishedPeerFailsWithoutASignal) {
    ::close(fds_[1]);
    fds_[1] = -1;
    EXPECT_FALSE(WriteMessage(fds_[0], "nobody listens"));  // would be SIGPIPE without care
}

}  // namespace
