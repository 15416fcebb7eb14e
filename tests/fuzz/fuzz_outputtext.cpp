// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The text output against the fake server's model display. The input is a
// script: its first bytes size the two displays, then each step writes `text`,
// calls qSetOutputText, renames the object or resizes a display. After every
// step the display the object last blanked shows what `text` reads, line for
// line (the last line aside), with nothing but blanks after it up to the
// display's width; once the object is gone nothing of it is left in the server
// or the port.
#include "core/gpipool.h"
#include "fakegpiserver.h"
#include "outputs/outputtext.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSignalSpy>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Characters that a line is made of: ASCII, line breaks, a NUL, characters
// of two, three and four bytes in UTF-8, a lone surrogate and a BOM.
const char16_t kAlphabet[] = {u'a',      u'b',      u'Z',      u' ',    u'~',    u'\n',
                              u'\r',     u'\0',     u'\x7f',   u'\x80', u'\xe9', u'\u20ac',
                              u'\uffff', u'\ufeff', u'\ufffd', 0xd834,  0xdd1e,  0xd800};
constexpr int kAlphabetSize = int(sizeof(kAlphabet) / sizeof(kAlphabet[0]));

const QString kTextA = QStringLiteral("TextA");
const QString kTextB = QStringLiteral("TextB");
const QString kLed = QStringLiteral("Led"); // a GPI of another type
const QString kNames[] = {kTextA, kTextB, kLed, QStringLiteral("Missing"), QString("")};

class Script
{
public:
    Script(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }
    int inRange(int low, int high) { return low + byte() % (high - low + 1); }

    QString line()
    {
        QString text;
        for (int length = byte() % 32; length > 0 && !atEnd(); --length) {
            const uint8_t pick = byte();
            text += QChar(kAlphabet[pick % kAlphabetSize]);
        }
        return text;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_outputtext: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

FakeGpiServer *g_server = nullptr;

// `shown` is the display that mirrors the object's lines, empty when none
// does (one was resized since), null before the first blanking.
void checkDisplay(const CGPIOutputText &object, const QString &shown)
{
    const QString text = object.text();
    if (shown.isNull()) {
        check(text.isEmpty() && object.countLines() == 0, "text before any display");
        return;
    }
    check(text.isEmpty() || text.endsWith(QLatin1Char('\n')), "text ends with a line feed");
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeLast();
    const int countLines = object.countLines();
    check(lines.size() == (countLines < 0 ? 0 : countLines + 1), "text has countLines + 1 lines");
    if (shown.isEmpty())
        return;
    const QStringList display = g_server->display(shown);
    const auto dump = [&] {
        for (const QString &line : lines)
            std::fprintf(stderr, "text    |%s|\n", qPrintable(line));
        for (const QString &line : display)
            std::fprintf(stderr, "display |%s|\n", qPrintable(line));
        for (const FakeGpiCall &call : g_server->calls("WriteText"))
            std::fprintf(stderr, "WriteText %d %d |%s|\n", call.args[0].toInt(),
                         call.args[1].toInt(), qPrintable(call.args[2].toString()));
    };
    // The display is a grid of that many characters a line; the fake's model
    // keeps what was written beyond it, which no display would show.
    const int width = object.countChars() < 0 ? 0 : object.countChars() + 1;
    for (int i = 0; i < countLines; ++i) {
        // A partial write inside a multi-byte character leaves bytes that are
        // no UTF-8: `text` reads them as replacement characters while the
        // display shows the bytes, so only what comes before them compares.
        const int unreadable = lines[i].indexOf(QChar::ReplacementCharacter);
        if (unreadable >= 0) {
            const QString before = ansiText(lines[i].left(unreadable).toUtf8());
            if (!display.value(i).startsWith(before.left(width))) {
                dump();
                fail("the display does not show the line up to its undecodable bytes");
            }
            continue;
        }
        const QString expected = (ansiText(lines[i].toUtf8()) + QString(width, QLatin1Char(' ')));
        if (display.value(i).left(width) != expected.left(width)) {
            dump();
            fail("the display does not show the line, followed by blanks only");
        }
    }
}

// A text of the object's lines with some of them replaced, or with a line
// too many or too few.
QString editedText(const CGPIOutputText &object, Script &script)
{
    QStringList lines = object.text().split(QLatin1Char('\n'));
    lines.removeLast();
    for (int edits = script.byte() % 4; edits > 0 && !lines.isEmpty(); --edits)
        lines[script.byte() % lines.size()] = script.line();
    switch (script.byte() % 8) {
    case 0:
        lines.append(script.line());
        break;
    case 1:
        if (!lines.isEmpty())
            lines.removeLast();
        break;
    default:
        break;
    }
    QString text = lines.join(QLatin1Char('\n'));
    if (script.byte() % 8 != 0)
        text += QLatin1Char('\n');
    return text;
}

// Blocks until the creation that this name started has completed; writes
// made meanwhile are made on the display the lookup ends with.
void rename(CGPIOutputText &object, const QString &name, Script &script)
{
    if (name == object.name())
        return;
    QSignalSpy done(&object, &CGPIBase::initComplete);
    object.setName(name);
    for (int writes = script.byte() % 3; writes > 0; --writes) {
        if (script.byte() % 2) {
            object.setText(editedText(object, script));
        } else {
            const int nLine = script.inRange(-2, 6);
            const int nPos = script.inRange(-2, 27);
            object.qSetOutputText(nLine, nPos, script.line());
        }
    }
    check(done.wait(10000), "creation completes");
}

void setSize(const QString &name, Script &script)
{
    const int lines = script.inRange(-1, 4);
    const int chars = script.inRange(-1, 24);
    g_server->setTextSize(name, lines, chars);
    // A display of the new size starts empty.
    g_server->modify(name, [](FakeGpi &gpi) { gpi.display.clear(); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    g_server = new FakeGpiServer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Script script(data, size);
    g_server->clearGpis();
    g_server->clearCalls();
    g_server->addGpi(kTextA, GPIT_OutputText);
    g_server->addGpi(kTextB, GPIT_OutputText);
    g_server->addGpi(kLed, GPIT_OutputBool);
    setSize(kTextA, script);
    setSize(kTextB, script);
    const FakeGpiServer::PortSnapshot baseline = g_server->portSnapshot();

    {
        CGPIOutputText object;
        QString held;  // the text GPI whose interface the object holds
        QString shown; // see checkDisplay()
        for (int step = 0; step < 64 && !script.atEnd(); ++step) {
            switch (script.byte() % 8) {
            case 0:
            case 1: {
                const QString &name = kNames[script.byte() % 5];
                if (name == object.name())
                    break;
                rename(object, name, script);
                // A failed lookup drops the interface and leaves the lines;
                // a lookup that reaches a display, or an empty name while one
                // is held, blanks that display.
                if (name == kTextA || name == kTextB)
                    held = name;
                else if (!name.isEmpty())
                    held.clear();
                if (!held.isEmpty())
                    shown = held;
                break;
            }
            case 2: {
                const QString &name = script.byte() % 2 ? kTextA : kTextB;
                setSize(name, script);
                if (shown == name)
                    shown = QString("");
                break;
            }
            case 3:
            case 4:
                object.setText(editedText(object, script));
                break;
            default: {
                const int nLine = script.inRange(-2, 6);
                const int nPos = script.inRange(-2, 27);
                object.qSetOutputText(nLine, nPos, script.line());
                break;
            }
            }
            checkDisplay(object, shown);
        }
    }
    // The object's references go on the pool.
    GpiPool::pool()->waitForDone();
    check(g_server->liveObjects() == 0, "no server object left");
    check(g_server->outstandingReferences() == 0, "no reference left");
    check(g_server->portSnapshot() == baseline, "no BSTR or handle left");
    return 0;
}
