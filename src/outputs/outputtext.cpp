#include "outputs/outputtext.h"

#include "core/ownedbstr.h"

#include <QMutexLocker>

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

CGPIOutputText::CGPIOutputText(QObject *parent) : CGPIBase(parent, GPIT_OutputText)
{
    bindCreation([this](const QString &name) { return CGPIOutputText::initGpi(name); });
}

CGPIOutputText::~CGPIOutputText()
{
    waitForCreation();
    m_lines.clear();
    if (m_text)
        m_text->Release();
}

int CGPIOutputText::countLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_countLines;
}

int CGPIOutputText::countChars() const
{
    QMutexLocker lock(&m_mutex);
    return m_countChars;
}

QString CGPIOutputText::text() const
{
    QMutexLocker lock(&m_mutex);
    return joinLines(m_lines);
}

void CGPIOutputText::setText(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    const std::vector<std::string> lines = splitLines(text.toStdString());
    if (!m_text || qint64(lines.size()) != qint64(m_countLines) + 1)
        return;
    bool changed = false;
    // The last line is never compared, sent or stored.
    for (int i = 0; i < m_countLines; ++i) {
        // After a failed GetSize the counts may have moved without a blanking.
        if (size_t(i) >= m_lines.size())
            m_lines.resize(size_t(i) + 1);
        if (m_lines[size_t(i)] == lines[size_t(i)])
            continue;
        updateLine(i, lines[size_t(i)]);
        changed = true;
    }
    if (changed)
        emit textChanged();
}

void CGPIOutputText::qSetOutputText(int nLine, int nPos, QString qLine)
{
    QMutexLocker lock(&m_mutex);
    const std::string bytes = qLine.toStdString();
    if (nLine < 0 || nLine > m_countLines || nPos < 0 || nPos > m_countChars ||
        qint64(bytes.size()) > m_countChars)
        return;
    if (size_t(nLine) >= m_lines.size())
        return;
    std::vector<std::string> lines = m_lines;
    std::string &line = lines[size_t(nLine)];
    if (size_t(nPos) > line.size())
        return;
    line.replace(size_t(nPos), bytes.size(), bytes);
    setText(joinLines(lines));
}

QString CGPIOutputText::initGpi(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    if (!name.isEmpty())
        lookupInterface(name, IID_IGpiOutputText, m_text);
    if (!m_text || FAILED(m_text->GetSize(&m_countLines, &m_countChars)))
        return name;
    emit countLinesChanged();
    emit countCharsChanged();

    // countChars + 1 spaces, countLines + 1 lines; a negative count gives none.
    const std::string blank(m_countChars < 0 ? 0 : size_t(m_countChars) + 1, ' ');
    const qint64 lineCount = m_countLines < 0 ? 0 : qint64(m_countLines) + 1;
    for (qint64 i = 0; i < lineCount; ++i)
        writeText(int(i), 0, blank);
    m_lines.assign(size_t(lineCount), blank);
    emit textChanged();
    return name;
}

// Sends the runs of bytes that differ, the grown tail, and spaces over the
// bytes a shorter line dropped, so that the display never shows what `text`
// no longer has.
void CGPIOutputText::updateLine(int line, const std::string &next)
{
    const std::string &old = m_lines[size_t(line)];
    const size_t common = std::min(old.size(), next.size());
    size_t runStart = common;
    for (size_t pos = 0; pos < common; ++pos) {
        if (old[pos] != next[pos]) {
            if (runStart == common)
                runStart = pos;
        } else if (runStart != common) {
            writeText(line, runStart, next.substr(runStart, pos - runStart));
            runStart = common;
        }
    }
    if (runStart != common)
        writeText(line, runStart, next.substr(runStart, common - runStart));
    if (next.size() > old.size())
        writeText(line, old.size(), next.substr(old.size()));
    else if (next.size() < old.size())
        writeText(line, next.size(), std::string(old.size() - next.size(), ' '));
    m_lines[size_t(line)] = next;
}

// The display takes its text in the ANSI code page.
void CGPIOutputText::writeText(int line, size_t pos, const std::string &bytes)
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
    m_text->WriteText(line, int(pos), text.get());
}
