// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "core/gpiref.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A text display of a fixed number of lines and characters. The display is
// blanked on every (re)connection; afterwards only the runs of bytes that
// changed are sent. Lengths and positions count bytes of the UTF-8 form.
// Sizes beyond kMaxLines and kMaxChars are cut to them. Writes made while a
// lookup is pending are shown on the display as its blanking leaves it, and
// made on the display the lookup ends with, in order. A retry of the same
// name keeps the display as written, while its size stays.
class CGPIOutputText : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(int countLines READ countLines NOTIFY countLinesChanged)
    Q_PROPERTY(int countChars READ countChars NOTIFY countCharsChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    static constexpr int kMaxLines = 256;
    static constexpr int kMaxChars = 1024;

    explicit CGPIOutputText(QObject *parent = nullptr);
    ~CGPIOutputText() override;

    int countLines() const;
    int countChars() const;
    QString text() const;
    // Takes exactly countLines + 1 lines, each ended by a line feed; the last
    // one is never sent.
    void setText(const QString &text);

    Q_INVOKABLE void qSetOutputText(int nLine, int nPos, QString qLine);

signals:
    void countLinesChanged();
    void countCharsChanged();
    void textChanged();

protected:
    Run creation(const QString &name) override;

private:
    enum HeldWrite
    {
        HeldText
    };
    using Lines = std::vector<std::string>;
    struct Size
    {
        int lines;
        int chars;
    };
    // One write, made on `lines` of a display of `size`; sent to `display`
    // unless that is null. Whether it changed a line.
    using Edit = std::function<bool(Lines &lines, IGpiOutputText *display, const Size &size)>;
    struct SetUp;

    static constexpr size_t kNotWhole = size_t(-1);
    // `wholeLines`: the number of lines of a whole text, else kNotWhole.
    void write(const Edit &edit, size_t wholeLines = kNotWhole);
    void replayHeld();
    // Stores the lines that differ from those in `stored`, sending their
    // changed runs to `display` unless null; the bytes as they are.
    static bool storeLines(Lines &stored, const Lines &lines, IGpiOutputText *display,
                           const Size &size);
    // `stored` with `bytes` written over line `line` from `pos`, as
    // qSetOutputText does; none when the arguments are outside the display.
    static std::optional<Lines> overwritten(const Lines &stored, int line, int pos,
                                            const std::string &bytes, const Size &size);

    // Replaced only when a set-up is swapped in.
    GpiRef<IGpiOutputText> m_text;
    int m_countLines = 0;
    int m_countChars = 0;
    Lines m_lines;
    struct HeldEdit
    {
        Edit edit;
        size_t wholeLines;
    };
    // While writes are held: what `text` reads, and the writes in order.
    std::optional<Lines> m_shown;
    // Shared with the writes held, should they be made once the object went.
    const std::shared_ptr<std::vector<HeldEdit>> m_held;
    // The latest set-up prepared, for those writes.
    const std::shared_ptr<std::shared_ptr<SetUp>> m_latest;
};
