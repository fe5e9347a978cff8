/*
 * Checks the framing of JSON messages, a four-byte length followed by the body, in native and in
 * big-endian order. Reader is fed streams cut up in various ways, and frame() is checked for the
 * bytes it writes and the sizes it refuses. The streams are built with header() and framed()
 * instead of frame(), so that the two directions are tested independently and broken lengths can
 * be made as well.
 */
#include "platform/linux/browser/MessageFrames.h"

#include <QJsonDocument>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using MessageFrames::ByteOrder;
using Reader = MessageFrames::Reader;

Q_DECLARE_METATYPE(ByteOrder)

namespace {

// Writes only the length, which lets a test announce a size that does not match what follows. In
// big-endian order 29 becomes 00 00 00 1d.
QByteArray header(quint32 size, ByteOrder order)
{
    // Leaving the bytes uninitialized is fine because either branch fills all four.
    QByteArray bytes(4, Qt::Uninitialized);
    if (order == ByteOrder::BigEndian)
        qToBigEndian(size, bytes.data());
    else
        qToUnaligned(size, bytes.data());
    return bytes;
}

QByteArray framed(const QByteArray &json, ByteOrder order)
{
    return header(quint32(json.size()), order) + json;
}

// What a reader makes of a stream: the bodies of the messages, then
// "garbage" if it gave up.
QStringList readAll(ByteOrder order, const QList<QByteArray> &chunks)
{
    Reader reader(order);
    QStringList seen;
    for (const QByteArray &chunk : chunks) {
        reader.append(chunk);
        // One chunk can complete several messages, so the reader is drained until it asks for
        // more. A message still incomplete after the last chunk adds nothing to the result.
        for (;;) {
            const Reader::Next next = reader.next();
            if (std::holds_alternative<Reader::NeedMore>(next))
                break;
            // Garbage is final: later chunks are not even appended, so it is always the last
            // entry.
            if (std::holds_alternative<Reader::Garbage>(next))
                return seen << u"garbage"_s;
            seen << QString::fromUtf8(std::get<Reader::Message>(next).json);
        }
    }
    return seen;
}

} // namespace

class TestMessageFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void streams_data()
    {
        QTest::addColumn<ByteOrder>("order");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("seen");

        const QByteArray ready = R"({"op":"ready","canRead":true})";
        // 2 + 3 + 3 bytes of UTF-8 in 3 characters: the length counts bytes.
        const QByteArray wide = QStringLiteral(u"{\"t\":\"é漢😀\"}").toUtf8();
        // Every case runs in both orders, because a reader that ignored its order could still pass
        // in one of them.
        for (const ByteOrder order : {ByteOrder::Native, ByteOrder::BigEndian}) {
            const char *name = order == ByteOrder::Native ? "native" : "big-endian";
            const QByteArray whole = framed(ready, order);
            QTest::addRow("%s: one message", name)
                << order << QList<QByteArray>{whole} << QStringList{QString::fromUtf8(ready)};
            // The cuts give 2 bytes of the length, then its other 2 with 3 bytes of the body, then
            // the remaining 26. Neither half of the length may be interpreted alone.
            QTest::addRow("%s: split in the length and the body", name)
                << order << QList<QByteArray>{whole.left(2), whole.mid(2, 5), whole.mid(7)}
                << QStringList{QString::fromUtf8(ready)};
            QTest::addRow("%s: byte by byte", name) << order << [&] {
                QList<QByteArray> bytes;
                for (char c : whole)
                    bytes << QByteArray(1, c);
                return bytes;
            }() << QStringList{QString::fromUtf8(ready)};
            // The second message must be found exactly where the first one's length says it
            // starts, with no leftover bytes in between.
            QTest::addRow("%s: two in one read", name)
                << order << QList<QByteArray>{whole + framed(wide, order)}
                << QStringList{QString::fromUtf8(ready), QString::fromUtf8(wide)};
            QTest::addRow("%s: zero length", name) << order << QList<QByteArray>{header(0, order)}
                                                   << QStringList{u"garbage"_s};
            // Refused on the length alone: no megabyte is waited for.
            QTest::addRow("%s: over the limit", name)
                << order << QList<QByteArray>{header(MessageFrames::maxMessage + 1, order) + "{"}
                << QStringList{u"garbage"_s};
            // From here on the lengths are correct, so the refusal has to come from the content.
            QTest::addRow("%s: not JSON", name) << order << QList<QByteArray>{framed("{op:", order)}
                                                << QStringList{u"garbage"_s};
            // 0xc3 opens a two-byte sequence, but 0x28 is a plain "(" and cannot continue it.
            QTest::addRow("%s: not UTF-8", name) << order << QList<QByteArray>{framed("{\"t\":\"\xc3\x28\"}", order)}
                                                 << QStringList{u"garbage"_s};
            // Valid JSON is not enough, as a message has to be an object.
            QTest::addRow("%s: an array", name) << order << QList<QByteArray>{framed("[1,2]", order)}
                                                << QStringList{u"garbage"_s};
            // The good message before the garbage is still delivered, while the one after it is
            // not.
            QTest::addRow("%s: a message, then garbage, then a message", name)
                << order << QList<QByteArray>{whole + framed("nope", order) + whole}
                << QStringList{QString::fromUtf8(ready), u"garbage"_s};
            // The text has 12 UTF-16 units but 17 bytes, so a length of 12 cuts the body inside
            // the last character, and what is left does not parse.
            QTest::addRow("%s: a length counted in characters", name)
                << order << QList<QByteArray>{header(quint32(QString::fromUtf8(wide).size()), order) + wide}
                << QStringList{u"garbage"_s};
        }
    }
    void streams()
    {
        QFETCH(ByteOrder, order);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, seen);
        QCOMPARE(readAll(order, chunks), seen);
    }

    // The body {"t":"é漢"} has 10 characters but 13 bytes, and the length must say 13. It does not
    // include its own four bytes.
    void framesCountBytes()
    {
        const QJsonObject message{{u"t"_s, u"é漢"_s}};
        const std::optional<QByteArray> big = MessageFrames::frame(message, ByteOrder::BigEndian);
        QVERIFY(big);
        const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
        QCOMPARE(qFromBigEndian<quint32>(big->constData()), quint32(body.size()));
        QCOMPARE(big->mid(4), body);
        const std::optional<QByteArray> native = MessageFrames::frame(message, ByteOrder::Native);
        QVERIFY(native);
        QCOMPARE(qFromUnaligned<quint32>(native->constData()), quint32(body.size()));
    }

    // Tests both ends of the allowed range. An empty body gets no frame, just as the reader
    // refuses a zero length. Exactly maxMessage bytes pass and one more does not, so the limit
    // applies to the body without its header. The filler is not JSON, which shows that this
    // overload looks only at the size.
    void framesHoldTheLimit()
    {
        QVERIFY(!MessageFrames::frame(QByteArray(), ByteOrder::Native));
        const QByteArray most = QByteArray(MessageFrames::maxMessage, 'a');
        QVERIFY(MessageFrames::frame(most, ByteOrder::Native));
        QVERIFY(!MessageFrames::frame(most + 'a', ByteOrder::Native));
    }
};

QTEST_GUILESS_MAIN(TestMessageFrames)
#include "tst_messageframes.moc"
