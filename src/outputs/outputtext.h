// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "platform/comptr.h"

#include <string>
#include <vector>

// A text display of a fixed number of lines and characters. The display is
// blanked on every (re)connection; afterwards only the runs of bytes that
// changed are sent. Lengths and positions count bytes of the UTF-8 form.
// Sizes beyond kMaxLines and kMaxChars are cut to them.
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
    // Sends the lines that differ from those stored; the bytes as they are.
    void setLines(const std::vector<std::string> &lines);
    void updateLine(int line, const std::string &next);

    // Replaced only when a set-up is swapped in.
    ComPtr<IGpiOutputText> m_text;
    int m_countLines = 0;
    int m_countChars = 0;
    std::vector<std::string> m_lines;
};
