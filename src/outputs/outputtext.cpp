// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/outputtext.h"

#include "core/gpipool.h"
#include "core/ownedbstr.h"

#include <algorithm>
#include <climits>

namespace {

// Each line feed ends a line; what follows the last one is dropped. Without
// any line feed the whole text is one line.
std::vector<std::string> splitLines(const std::string &bytes)
{
    if (bytes.find('\n') == std::string::npos)
        return {bytes};
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
        lines.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    return lines;
}

// QString::fromUtf8 drops a byte-order mark at the start of its input; a
// line keeps it, so that `text` reads what the display shows.
QString lineText(const std::string &line)
{
    static const std::string kByteOrderMark("\xEF\xBB\xBF");
    QString text;
    size_t start = 0;
    while (line.compare(start, kByteOrderMark.size(), kByteOrderMark) == 0) {
        text += QChar(0xFEFF);
        start += kByteOrderMark.size();
    }
    return text + QString::fromUtf8(line.data() + start, int(line.size() - start));
}

// The display takes its text in the ANSI code page.
void writeText(IGpiOutputText *display, int line, size_t pos, const std::string &bytes)
{
    if (pos > size_t(INT_MAX) || bytes.size() > size_t(INT_MAX))
        return;
    OwnedBstr text;
    if (bytes.empty()) {
        static const OLECHAR empty[] = {0};
        *text.reset() = SysAllocString(empty);
    } else {
        const int length =
            MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
        if (length <= 0)
            return;
        std::vector<WCHAR> wide(static_cast<size_t>(length));
        if (MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), wide.data(), length) !=
            length)
            return;
        // With its length: a NUL byte of the text must not cut the run short.
        *text.reset() = SysAllocStringLen(wide.data(), UINT(length));
    }
    if (text.isNull())
        return;
    GpiPool::call("WriteText", [&] { return display->WriteText(line, int(pos), text.get()); });
}

} // namespace

struct CGPIOutputText::SetUp
{
    GpiRef<IGpiOutputText> text;
    bool sized = false;
    int lines = 0;
    int chars = 0;
    // What the display is given: blanks, or on a retry the lines kept when
    // the display's size has not changed.
    std::vector<std::string> blank;
    std::optional<std::vector<std::string>> kept;
};

namespace {

// countChars + 1 spaces, countLines + 1 lines; a negative count gives none.
std::vector<std::string> blankDisplay(int lines, int chars)
{
    return std::vector<std::string>(lines < 0 ? 0 : size_t(lines) + 1,
                                    std::string(chars < 0 ? 0 : size_t(chars) + 1, ' '));
}

// Sends the runs of bytes that differ, the grown tail, and spaces over the
// bytes a shorter line dropped, so that the display never shows what `text`
// no longer has; nothing without a display.
void updateLine(IGpiOutputText *display, int line, std::string &old, const std::string &next)
{
    if (display) {
        const size_t common = std::min(old.size(), next.size());
        size_t runStart = common;
        for (size_t pos = 0; pos < common; ++pos) {
            if (old[pos] != next[pos]) {
                if (runStart == common)
                    runStart = pos;
            } else if (runStart != common) {
                writeText(display, line, runStart, next.substr(runStart, pos - runStart));
                runStart = common;
            }
        }
        if (runStart != common)
            writeText(display, line, runStart, next.substr(runStart, common - runStart));
        if (next.size() > old.size())
            writeText(display, line, old.size(), next.substr(old.size()));
        else if (next.size() < old.size())
            writeText(display, line, next.size(), std::string(old.size() - next.size(), ' '));
    }
    old = next;
}

QString joinLines(const std::vector<std::string> &lines)
{
    QString text;
    for (const std::string &line : lines) {
        text += lineText(line);
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

CGPIOutputText::CGPIOutputText(QObject *parent)
    : CGPIBase(parent, GPIT_OutputText), m_held(std::make_shared<std::vector<HeldEdit>>()),
      m_latest(std::make_shared<std::shared_ptr<SetUp>>())
{}

CGPIOutputText::~CGPIOutputText() = default;

int CGPIOutputText::countLines() const
{
    return m_countLines;
}

int CGPIOutputText::countChars() const
{
    return m_countChars;
}

QString CGPIOutputText::text() const
{
    return joinLines(m_shown ? *m_shown : m_lines);
}

void CGPIOutputText::setText(const QString &text)
{
    const Lines lines = splitLines(text.toStdString());
    write([lines](Lines &stored, IGpiOutputText *display,
                  const Size &size) { return storeLines(stored, lines, display, size); },
          lines.size());
}

void CGPIOutputText::qSetOutputText(int nLine, int nPos, QString qLine)
{
    const std::string bytes = qLine.toStdString();
    write([nLine, nPos, bytes](Lines &stored, IGpiOutputText *display, const Size &size) {
        const std::optional<Lines> lines = overwritten(stored, nLine, nPos, bytes, size);
        return lines && storeLines(stored, *lines, display, size);
    });
}

// Made at once; while writes are held, shown on the display as the pending
// set-up leaves it (blanked, or kept by a retry; when there is a display) and
// made on the one the lookup ends with.
void CGPIOutputText::write(const Edit &edit, size_t wholeLines)
{
    const Size size{m_countLines, m_countChars};
    if (!writesHeld()) {
        if (m_text && edit(m_lines, m_text.get(), size))
            emit textChanged();
        return;
    }
    const QString before = text();
    if (!m_shown && m_text)
        m_shown = lookingUpAgain() ? m_lines : blankDisplay(m_countLines, m_countChars);
    if (m_shown)
        edit(*m_shown, nullptr, size);
    // A whole text is taken by just the displays that take an earlier one of
    // as many lines, and then replaces every line: that one can never show.
    std::vector<HeldEdit> &held = *m_held;
    if (wholeLines != kNotWhole)
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [wholeLines](const HeldEdit &earlier) {
                                      return earlier.wholeLines == wholeLines;
                                  }),
                   held.end());
    held.push_back({edit, wholeLines});
    holdWrite(
        HeldText, [this] { replayHeld(); },
        [latest = m_latest, edits = m_held] {
            const std::shared_ptr<SetUp> &setUp = *latest;
            if (!setUp || !setUp->text || !setUp->sized)
                return;
            Lines lines = setUp->kept ? *setUp->kept : setUp->blank;
            for (const HeldEdit &edit : *edits)
                edit.edit(lines, setUp->text.get(), {setUp->lines, setUp->chars});
        });
    if (text() != before)
        emit textChanged();
}

void CGPIOutputText::replayHeld()
{
    const QString shown = text();
    m_shown.reset();
    for (const HeldEdit &held : std::exchange(*m_held, {})) {
        if (m_text)
            held.edit(m_lines, m_text.get(), {m_countLines, m_countChars});
    }
    if (text() != shown)
        emit textChanged();
}

bool CGPIOutputText::storeLines(Lines &stored, const Lines &lines, IGpiOutputText *display,
                                const Size &size)
{
    if (qint64(lines.size()) != qint64(size.lines) + 1)
        return false;
    bool changed = false;
    // The last line is never compared, sent or stored.
    for (int i = 0; i < size.lines; ++i) {
        if (size_t(i) >= stored.size())
            stored.resize(size_t(i) + 1);
        if (stored[size_t(i)] == lines[size_t(i)])
            continue;
        updateLine(display, i, stored[size_t(i)], lines[size_t(i)]);
        changed = true;
    }
    return changed;
}

std::optional<CGPIOutputText::Lines> CGPIOutputText::overwritten(const Lines &stored, int line,
                                                                 int pos, const std::string &bytes,
                                                                 const Size &size)
{
    // A line feed would split the line in two.
    if (bytes.find('\n') != std::string::npos)
        return std::nullopt;
    if (line < 0 || line > size.lines || pos < 0 || pos > size.chars ||
        qint64(bytes.size()) > size.chars)
        return std::nullopt;
    if (size_t(line) >= stored.size() || size_t(pos) > stored[size_t(line)].size())
        return std::nullopt;
    Lines lines = stored;
    // On the stored bytes: decoding them could turn a position inside a
    // multi-byte character into replacement characters that shift the line.
    lines[size_t(line)].replace(size_t(pos), bytes.size(), bytes);
    lines.resize(size_t(size.lines) + 1);
    return lines;
}

CGPIBase::Run CGPIOutputText::creation(const QString &name)
{
    auto setUp = std::make_shared<SetUp>();
    setUp->text = m_text;
    *m_latest = setUp;
    // A retry leaves the display as QML wrote it, if it is still of its size.
    if (m_text && looksUpAgain(name)) {
        setUp->lines = m_countLines;
        setUp->chars = m_countChars;
        setUp->kept = m_lines;
    }
    auto work = [gpis = connection(), setUp, name] {
        if (!name.isEmpty())
            setUp->text = gpis->lookup<IGpiOutputText>(name, IID_IGpiOutputText);
        int lines = 0;
        int chars = 0;
        // A failed read changes nothing, whatever it wrote.
        if (!setUp->text || FAILED(GpiOutcome::call(
                                "GetSize", [&] { return setUp->text->GetSize(&lines, &chars); })))
            return;
        setUp->sized = true;
        lines = qMin(lines, int(kMaxLines));
        chars = qMin(chars, int(kMaxChars));
        const bool keep = setUp->kept && lines == setUp->lines && chars == setUp->chars;
        setUp->lines = lines;
        setUp->chars = chars;
        setUp->blank = blankDisplay(lines, chars);
        if (!keep) {
            setUp->kept.reset();
        } else {
            setUp->kept->resize(setUp->blank.size());
            // Padded as a blanked display would be, for a display that has
            // lost what it showed.
            for (size_t i = 0; i < setUp->blank.size(); ++i) {
                std::string &shown = setUp->blank[i];
                const std::string &line = (*setUp->kept)[i];
                shown.replace(0, std::min(line.size(), shown.size()), line);
                if (line.size() > shown.size())
                    shown = line;
            }
        }
        for (size_t i = 0; i < setUp->blank.size(); ++i)
            writeText(setUp->text.get(), int(i), 0, setUp->blank[i]);
    };
    return {work, [this, setUp] {
                m_text = setUp->text;
                if (!setUp->sized)
                    return;
                m_countLines = setUp->lines;
                m_countChars = setUp->chars;
                emit countLinesChanged();
                emit countCharsChanged();
                m_lines = setUp->kept ? *setUp->kept : setUp->blank;
                emit textChanged();
            }};
}
