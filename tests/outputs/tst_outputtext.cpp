// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The text output: blanking, incremental updates, partial writes and a
// long random run against the fake server's model display.
#include "gpitestfixture.h"
#include "outputs/outputtext.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

QString spaces(int count)
{
    return QString(count, QLatin1Char(' '));
}

// countLines 2, countChars 20: three lines of 21 blanks, line 0 replaced.
QString withLine0(const QString &line0)
{
    return line0 + "\n" + spaces(21) + "\n" + spaces(21) + "\n";
}

// "line|pos|text", with the text as the display received it.
QStringList writesOf(const QList<FakeGpiCall> &calls)
{
    // WriteText takes line, position and text in that order. Each byte arrives as one character,
    // so positions count UTF-8 bytes and half of a two-byte character can appear on its own.
    QStringList writes;
    for (const FakeGpiCall &call : calls)
        writes << QString("%1|%2|%3")
                      .arg(call.args[0].toInt())
                      .arg(call.args[1].toInt())
                      .arg(call.args[2].toString());
    return writes;
}

// The stored lines as bytes, as `text` reads them.
QList<QByteArray> linesOf(const QString &text)
{
    // Splitting "a\nb\n" gives "a", "b" and an empty third item, which is no line. The text must
    // end in a line feed, or a real line would be removed.
    QList<QByteArray> lines = text.toUtf8().split('\n');
    lines.removeLast(); // after the final line feed
    return lines;
}

bool isValidUtf8(const QByteArray &bytes)
{
    // Decoding turns a broken sequence into U+FFFD, which encodes as three other bytes, so the
    // round trip gives the same bytes back only when nothing was broken.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

bool showsLine(const QString &display, const QByteArray &line)
{
    // The display does not get shorter when a line does, so "ABC" may be followed by blanks but by
    // nothing else. startsWith() has to come first: it proves that the display is at least as long
    // as the line, which keeps the start of the all_of() range within the string.
    const QString expected = ansiText(line);
    return display.startsWith(expected) &&
           std::all_of(display.begin() + expected.size(), display.end(),
                       [](QChar c) { return c == QLatin1Char(' '); });
}

} // namespace

// The tests commit a name, which makes the output read the display size and blank it, then write
// through setText() or qSetOutputText(). They compare three things: the WriteText calls sent, the
// stored text, and what the server's display shows. The recorded calls are usually cleared after
// setup so that the blanking is not counted. A display with countLines 2 has three stored lines,
// and the last one is blanked but not writable afterwards.
class tst_OutputText : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and data row. Tests that need another size call setTextSize()
    // again before they commit the name, since the size is read during the lookup.
    void init()
    {
        m_fixture.start();
        server().addGpi("T", GPIT_OutputText);
        server().setTextSize("T", 2, 20);
    }
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void lookupBlanks_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("blank");
        // The lookup writes countLines + 1 lines of countChars + 1 blanks, so 2 and 20 give 3
        // writes of 21 blanks, and 0 and 0 still give one write of one blank.
        QTest::newRow("2 and 20") << 2 << 20 << 3 << spaces(21);
        QTest::newRow("0 and 0") << 0 << 0 << 1 << spaces(1);
        // A width of -3 + 1 counts as zero: both lines are still written, but with empty text. A
        // line count of -1 or less, as in the next rows, leads to no write at all.
        QTest::newRow("negative chars") << 1 << -3 << 2 << QString("");
        QTest::newRow("-1 lines") << -1 << 5 << 0 << QString();
        QTest::newRow("below -1 lines") << -4 << 5 << 0 << QString();
    }
    void lookupBlanks()
    {
        QFETCH(int, lines);
        QFETCH(int, chars);
        QFETCH(int, writes);
        QFETCH(QString, blank);
        server().setTextSize("T", lines, chars);
        CGPIOutputText output;
        QSignalSpy linesChanged(&output, &CGPIOutputText::countLinesChanged);
        QSignalSpy charsChanged(&output, &CGPIOutputText::countCharsChanged);
        QSignalSpy textChanged(&output, &CGPIOutputText::textChanged);
        QVERIFY(commitName(output, "T"));

        QCOMPARE(output.countLines(), lines);
        QCOMPARE(output.countChars(), chars);
        QStringList expected;
        QString text;
        for (int i = 0; i < writes; ++i) {
            expected << QString("%1|0|%2").arg(i).arg(blank);
            text += blank + "\n";
        }
        QCOMPARE(writesOf(server().calls("WriteText", "T")), expected);
        QCOMPARE(output.text(), text);
        // Each signal is due once in every row, also when both counts are 0 or when no line was
        // written.
        QCOMPARE(linesChanged.count(), 1);
        QCOMPARE(charsChanged.count(), 1);
        QCOMPARE(textChanged.count(), 1);
    }

    void setText_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("writes"); // as the display receives them
        QTest::addColumn<bool>("changed");
        const QString ab = "AB" + spaces(19);
        const QString blank = withLine0(spaces(21));
        // The display has countLines 2, so a text must consist of exactly three lines, each ended
        // by a line feed. With any other number the whole text is dropped, including lines that
        // would have fitted.
        QTest::newRow("two lines") << QString() << "a\nb\n" << QStringList() << false;
        QTest::newRow("four lines") << QString() << blank + "d\n" << QStringList() << false;
        // The 19 blanks after AB are already on the display, so only the two changed bytes are
        // sent.
        QTest::newRow("one run") << QString() << withLine0(ab) << QStringList{"0|0|AB"} << true;
        QTest::newRow("same text") << withLine0(ab) << withLine0(ab) << QStringList() << false;
        QTest::newRow("no final line feed")
            << QString() << withLine0(ab).chopped(1) << QStringList() << false;
        // chopped(22) takes off the last 21 blanks and their line feed, and "zzz" replaces them.
        // The text is accepted, but a change in the last line alone is ignored: no write and no
        // signal.
        QTest::newRow("last line only") << QString() << withLine0(spaces(21)).chopped(22) + "zzz\n"
                                        << QStringList() << false;
        // Bytes 1 and 5 differ and the equal bytes between them split the change, so two writes
        // are sent instead of one from 1 to 5.
        QTest::newRow("two runs") << withLine0("ABCDEFG") << withLine0("AxCDEyG")
                                  << QStringList{"0|1|x", "0|5|y"} << true;
        QTest::newRow("grown tail")
            << withLine0("ABC") << withLine0("ABCDE") << QStringList{"0|3|DE"} << true;
        QTest::newRow("shorter line blanks what it dropped")
            << withLine0("ABCDE") << withLine0("ABC") << QStringList{"0|3|  "} << true;
        // The bytes both lines have are compared first, which sends x at 1. Then the two positions
        // that the shorter line gave up are blanked from 3.
        QTest::newRow("run and shorter")
            << withLine0("ABCDE") << withLine0("AxC") << QStringList{"0|1|x", "0|3|  "} << true;
        // The two characters are C3 A9 and C3 BC in UTF-8. They share their first byte, so only
        // the byte at position 2 is sent.
        QTest::newRow("bytes, not characters")
            << withLine0("A\u00e9B") << withLine0("A\u00fcB") << QStringList{"0|2|\u00bc"} << true;
        // The mark takes three bytes and must not be stripped. With A the line has 4 bytes, so 21
        // - 4 = 17 dropped positions are blanked, although the display was blank there already.
        QTest::newRow("byte-order mark at the start")
            << QString() << withLine0(QChar(0xFEFF) + QString("A"))
            << QStringList{"0|0|\u00ef\u00bb\u00bfA", "0|4|" + spaces(17)} << true;
        QTest::newRow("line 1 of three") << QString() << spaces(21) + "\nQ\n" + spaces(21) + "\n"
                                         << QStringList{"1|0|Q", "1|1|" + spaces(20)} << true;
    }
    void setText()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, writes);
        QFETCH(bool, changed);
        CGPIOutputText output;
        QVERIFY(commitName(output, "T"));
        if (!before.isNull())
            output.setText(before);
        const QString previous = output.text();
        server().clearCalls();
        QSignalSpy textChanged(&output, &CGPIOutputText::textChanged);

        output.setText(after);
        QCOMPARE(writesOf(server().calls("WriteText", "T")), writes);
        QCOMPARE(textChanged.count(), changed ? 1 : 0);
        QList<QByteArray> expected = linesOf(previous);
        if (changed) {
            const QList<QByteArray> written = linesOf(after);
            expected[0] = written[0];
            expected[1] = written[1];
        }
        QCOMPARE(linesOf(output.text()), expected);
        const QStringList display = server().display("T");
        for (int i = 0; i < 2; ++i)
            QVERIFY2(showsLine(display[i], expected[i]), qPrintable(display[i]));
    }

    // A position inside a multi-byte character: the stored bytes are joined
    // as they are, so the line neither grows nor shifts.
    void qSetOutputTextInsideACharacter()
    {
        server().setTextSize("T", 2, 20);
        CGPIOutputText output;
        QVERIFY(commitName(output, "T"));
        // The literal is split because a, b and c are hex digits and would otherwise be read as
        // part of the \xA9 escape. The line has 5 bytes, and position 1 lies in the middle of its
        // first character.
        output.setText(QString::fromUtf8("\xC3\xA9"
                                         "abc\n\n\n"));
        server().clearCalls();
        output.qSetOutputText(0, 1, "x");
        QCOMPARE(writesOf(server().calls("WriteText", "T")), QStringList{"0|1|x"});
        QVERIFY2(showsLine(server().display("T").at(0), "\xC3x"
                                                        "abc"),
                 qPrintable(server().display("T").at(0)));
        // Moves on from there by bytes, as before.
        output.qSetOutputText(0, 2, "y");
        // The first write replaced A9 and left C3 alone. Had the line gone through a QString, the
        // lone C3 would have become three bytes, and position 2 would no longer be the "a" that y
        // replaces here.
        QCOMPARE(writesOf(server().calls("WriteText", "T")), (QStringList{"0|1|x", "0|2|y"}));
    }

    void qSetOutputText_data()
    {
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("nLine");
        QTest::addColumn<int>("nPos");
        QTest::addColumn<QString>("qLine");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QString>("line");
        // A null line marks the rows in which nothing may be sent, stored or signalled.
        const QString none;
        QTest::newRow("inside") << 20 << 1 << 5 << "Hi" << QStringList{"1|5|Hi"}
                                << spaces(5) + "Hi" + spaces(14);
        // The line has 21 bytes. "abc" replaces 18 to 20 and "d" is appended at 21 in a write of
        // its own, leaving 22 bytes. The length limit applies to the text passed in, not to where
        // it ends.
        QTest::newRow("grows the line")
            << 20 << 0 << 18 << "abcd" << QStringList{"0|18|abc", "0|21|d"} << spaces(18) + "abcd";
        QTest::newRow("same bytes") << 20 << 0 << 3 << "  " << QStringList() << none;
        QTest::newRow("empty") << 20 << 0 << 3 << "" << QStringList() << none;
        QTest::newRow("line beyond") << 20 << 3 << 0 << "x" << QStringList() << none;
        QTest::newRow("last line") << 20 << 2 << 0 << "x" << QStringList() << none;
        QTest::newRow("negative line") << 20 << -1 << 0 << "x" << QStringList() << none;
        QTest::newRow("position beyond") << 20 << 0 << 21 << "x" << QStringList() << none;
        QTest::newRow("negative position") << 20 << 0 << -1 << "x" << QStringList() << none;
        QTest::newRow("21 characters") << 20 << 0 << 0 << spaces(20) + "x" << QStringList() << none;
        // A line feed would add a line to the stored text, so the call is dropped even though its
        // length fits.
        QTest::newRow("line feed") << 20 << 0 << 0 << "a\nb" << QStringList() << none;
        const QString tenChars = "abcdefgh\u00e9\u00fc"; // 12 bytes
        // The text has 10 characters but 12 bytes, and the limit is countChars in bytes: 11
        // rejects it and 12 accepts it. The line is 13 wide in the accepted case, so one blank
        // remains after it.
        QTest::newRow("bytes count: too long") << 11 << 0 << 0 << tenChars << QStringList() << none;
        QTest::newRow("bytes count: fits")
            << 12 << 0 << 0 << tenChars << QStringList{"0|0|" + ansiText(tenChars.toUtf8())}
            << tenChars + " ";
    }
    void qSetOutputText()
    {
        QFETCH(int, chars);
        QFETCH(int, nLine);
        QFETCH(int, nPos);
        QFETCH(QString, qLine);
        QFETCH(QStringList, writes);
        QFETCH(QString, line);
        server().setTextSize("T", 2, chars);
        CGPIOutputText output;
        QVERIFY(commitName(output, "T"));
        const QString previous = output.text();
        server().clearCalls();
        QSignalSpy textChanged(&output, &CGPIOutputText::textChanged);

        // As QML calls it.
        QVERIFY(QMetaObject::invokeMethod(&output, "qSetOutputText", Q_ARG(int, nLine),
                                          Q_ARG(int, nPos), Q_ARG(QString, qLine)));
        QCOMPARE(writesOf(server().calls("WriteText", "T")), writes);
        if (line.isNull()) {
            QCOMPARE(output.text(), previous);
            QCOMPARE(textChanged.count(), 0);
        } else {
            // The stored text is read back through its line feeds, so this also shows that the
            // write did not move the line to another index.
            QCOMPARE(output.text().split('\n').at(nLine), line);
            QCOMPARE(textChanged.count(), 1);
        }
    }

    // Rejected texts change nothing, however large.
    void badTextLeavesStateIntact_data()
    {
        QTest::addColumn<QString>("text");
        const QString mb(1 << 20, QLatin1Char('x'));
        // These texts fail because of their number of line feeds, which has to be three here: this
        // one has none, the next far too many and the one after that four. Size is not the reason,
        // as largeLineReachesDisplay() shows.
        QTest::newRow("1 MB in one line") << mb;
        QTest::newRow("1 MB of line feeds") << QString(1 << 20, QLatin1Char('\n'));
        QTest::newRow("1 MB in four lines") << mb + "\n\n\n\n";
        QTest::newRow("empty") << QString("");
        QTest::newRow("null") << QString();
        QTest::newRow("NUL characters") << QString(3, QChar(0));
    }
    void badTextLeavesStateIntact()
    {
        QFETCH(QString, text);
        CGPIOutputText output;
        QVERIFY(commitName(output, "T"));
        // With text other than blanks stored, a rejected write that cleared or blanked the display
        // again would be noticed.
        output.setText(withLine0("kept"));
        const QString previous = output.text();
        const QStringList display = server().display("T");
        server().clearCalls();
        QSignalSpy textChanged(&output, &CGPIOutputText::textChanged);

        QVERIFY(output.setProperty("text", text));
        QCOMPARE(server().callCount("WriteText"), 0);
        QCOMPARE(textChanged.count(), 0);
        QCOMPARE(output.text(), previous);
        QCOMPARE(server().display("T"), display);
    }

    void largeLineReachesDisplay()
    {
        CGPIOutputText output;
        QVERIFY(commitName(output, "T"));
        const QString mb(1 << 20, QLatin1Char('y'));
        // setText() puts no limit on the length of a line, whereas qSetOutputText() accepts at
        // most countChars bytes per call.
        output.setText(withLine0(mb));
        QCOMPARE(output.text().split('\n').first(), mb);
        QCOMPARE(server().display("T").first(), mb);
    }

    void ignoredWithoutGpi()
    {
        CGPIOutputText output;
        output.setText(withLine0("x"));
        output.qSetOutputText(0, 0, "x");
        QCOMPARE(output.text(), QString(""));
        QVERIFY(commitName(output, "nowhere"));
        // One empty line is the shape that a display with countLines 0 would accept, so only the
        // absence of a GPI can be the reason for dropping it.
        output.setText("\n");
        output.qSetOutputText(0, 0, "x");
        QCOMPARE(output.text(), QString(""));
        QCOMPARE(server().callCount("WriteText"), 0);
    }

    // A failed lookup drops the GPI but keeps what was stored.
    void lostGpiKeepsLines()
    {
        CGPIOutputText output;
        QVERIFY(commitName(output, "T"));
        output.setText(withLine0("kept"));
        const QString previous = output.text();
        // The lookup fails, but commitName() still returns true because the attempt has completed.
        QVERIFY(commitName(output, "nowhere"));
        server().clearCalls();
        output.setText(withLine0("lost"));
        output.qSetOutputText(1, 0, "lost");
        QCOMPARE(server().callCount("WriteText"), 0);
        QCOMPARE(output.text(), previous);
        QCOMPARE(output.countLines(), 2);
    }

    void emptyNameBlanksAgain()
    {
        CGPIOutputText output;
        QVERIFY(commitName(output, "T"));
        output.setText(withLine0("Hello"));
        server().clearCalls();
        // This commit finds T again, and each lookup blanks the whole display, so "Hello" is gone
        // both from the stored text and from the display.
        QVERIFY(commitName(output, ""));
        QCOMPARE(server().callCount("WriteText", "T"), 3);
        QCOMPARE(output.text(), withLine0(spaces(21)));
        QCOMPARE(server().display("T"), (QStringList{spaces(21), spaces(21), spaces(21)}));
    }

    // Counts a failing GetSize wrote are not taken: the display keeps the
    // size it was blanked at.
    void failedGetSizeKeepsLines()
    {
        CGPIOutputText output;
        QVERIFY(commitName(output, "T"));
        server().setTextSize("T", 4, 20);
        // GetSize fails here but still fills in the 4 lines, so the test would notice an output
        // that used the counts without checking the result.
        server().setFault("GetSize", E_FAIL, FakeGpiServer::OutParams::Written);
        QSignalSpy linesChanged(&output, &CGPIOutputText::countLinesChanged);
        server().clearCalls();
        QVERIFY(commitName(output, ""));
        QCOMPARE(output.countLines(), 2);
        QCOMPARE(linesChanged.count(), 0);
        QCOMPARE(server().callCount("WriteText"), 0);
        QCOMPARE(output.text(), withLine0(spaces(21)));

        // Three lines are accepted, which shows that the old count of 2 still applies and that T
        // is still connected. "c" falls on the last line and is ignored, and x then replaces b.
        output.setText("a\nb\nc\n");
        output.qSetOutputText(1, 0, "x");
        QCOMPARE(output.text(), QString("a\nx\n") + spaces(21) + "\n");
        QVERIFY(showsLine(server().display("T").at(1), "x"));
    }

    // Random whole-text writes and partial writes: the display always shows
    // what `text` reads, and no write carries a byte the display already had.
    void randomWritesKeepDisplayInStep()
    {
        const int countLines = 3;
        const int countChars = 12;
        server().setTextSize("T", countLines, countChars);
        CGPIOutputText output;
        QVERIFY(commitName(output, "T"));

        // The fixed seed makes every run identical, so the op number in a failure message leads
        // back to the same write.
        QRandomGenerator random(4711);
        // The pieces take one to three bytes in UTF-8, and three of them start with the same byte,
        // so changes also fall inside characters. Each is a single QChar, so cutting or indexing a
        // string cannot split a surrogate pair. The first five are ASCII, which the
        // single-character replacement below relies on.
        const QStringList pieces = {"a",      "b",      "c",      "A",      " ",     " ",
                                    "\u00e9", "\u00fc", "\u20ac", "\u00df", "\u65e5"};
        const auto randomString = [&](int maxPieces) {
            QString s;
            for (int n = random.bounded(maxPieces + 1); n > 0; --n)
                s += pieces[random.bounded(pieces.size())];
            return s;
        };

        int sent = 0;
        for (int op = 0; op < 3000; ++op) {
            const QList<QByteArray> before = linesOf(output.text());
            server().clearCalls();
            const int kind = random.bounded(100);
            if (kind < 45) {
                QStringList lines;
                // This includes the last line, whose edits must have no effect. A line may be
                // replaced, cut, extended, changed in one character or left alone; the new ones
                // can reach 16 * 3 = 48 bytes, well over countChars.
                for (const QByteArray &line : before) {
                    QString l = QString::fromUtf8(line);
                    switch (random.bounded(5)) {
                    case 0:
                        l = randomString(16);
                        break;
                    case 1:
                        l.chop(random.bounded(4));
                        break;
                    case 2:
                        l += randomString(3);
                        break;
                    case 3:
                        if (!l.isEmpty())
                            l[random.bounded(l.size())] = pieces[random.bounded(5)][0];
                        break;
                    default:
                        break;
                    }
                    lines << l;
                }
                // About one text in twenty gets a line too few or too many and has to be rejected
                // whole.
                if (random.bounded(20) == 0)
                    random.bounded(2) ? lines.removeLast() : lines.append("extra");
                output.setText(lines.join('\n') + '\n');
            } else {
                // The upper bound is exclusive, so lines run from -1 to 4 and positions from -1 to
                // 13. Both ranges go past the valid ones on either side, so rejected calls are
                // mixed in.
                const int nLine = random.bounded(-1, countLines + 2);
                const int nPos = random.bounded(-1, countChars + 2);
                const QString qLine = randomString(5);
                // Keep the stored lines whole UTF-8: `text` cannot show half a character.
                if (nLine >= 0 && nLine < before.size() && nPos >= 0 &&
                    nPos <= before[nLine].size()) {
                    // Repeats the write on a copy: replace() overwrites in place and lengthens the
                    // line when the text runs past its end. If the result is not valid UTF-8, this
                    // round is skipped without a write.
                    QByteArray line = before[nLine];
                    line.replace(nPos, qLine.toUtf8().size(), qLine.toUtf8());
                    if (!isValidUtf8(line))
                        continue;
                }
                output.qSetOutputText(nLine, nPos, qLine);
            }

            const QList<QByteArray> after = linesOf(output.text());
            // Neither a rejected text nor a partial write may change the number of stored lines,
            // and the last line has to stay as the lookup left it.
            QCOMPARE(after.size(), countLines + 1);
            QCOMPARE(after.last(), before.last());
            for (const FakeGpiCall &call : server().calls("WriteText", "T")) {
                ++sent;
                const int line = call.args[0].toInt();
                const int pos = call.args[1].toInt();
                const QString text = call.args[2].toString();
                const QString what =
                    QString("op %1: write %2|%3|%4").arg(op).arg(line).arg(pos).arg(text);
                QVERIFY2(line >= 0 && line < countLines, qPrintable(what));
                const QString old = ansiText(before[line]);
                const QString now = ansiText(after[line]);
                // A write has to be one of three kinds. Within the length both lines share, it
                // must match the new line and differ from the old one in every byte. From the end
                // of the old line, it must be the whole added tail. Otherwise it must blank what
                // was dropped: going from 5 bytes to 3 means two blanks at position 3.
                if (pos + text.size() <= std::min(old.size(), now.size())) {
                    QVERIFY2(text == now.mid(pos, text.size()), qPrintable(what));
                    for (int k = 0; k < text.size(); ++k)
                        QVERIFY2(text[k] != old[pos + k], qPrintable(what + " repeats a byte"));
                } else if (pos == old.size()) {
                    QVERIFY2(text == now.mid(pos), qPrintable(what));
                } else {
                    QVERIFY2(pos == now.size() && text == spaces(old.size() - now.size()),
                             qPrintable(what));
                }
            }
            const QStringList display = server().display("T");
            for (int i = 0; i < countLines; ++i)
                QVERIFY2(showsLine(display[i], after[i]),
                         qPrintable(QString("op %1, line %2: %3").arg(op).arg(i).arg(display[i])));
            // The line after the writable ones still holds the 13 blanks from the lookup.
            QCOMPARE(display[countLines], spaces(countChars + 1));
        }
        // The run must have exercised the display, not only rejected writes.
        QVERIFY(sent > 1000);
    }

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
};

// commitName() waits for a signal, so the tests need the event loop of the QCoreApplication that
// this macro creates.
QTEST_GUILESS_MAIN(tst_OutputText)
#include "tst_outputtext.moc"
