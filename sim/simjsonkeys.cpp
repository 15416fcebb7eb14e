// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simjsonkeys.h"

#include <QSet>
#include <QVector>

namespace {

// Finds the first repeated key in one pass over the bytes, without building a document.
// duplicateJsonKey() keeps a stack with one Level for each open object or array; readString()
// consumes whole strings, so brackets inside them are not taken for structure, and childPath()
// names a container from its parent's current key or index. The input has to be valid JSON, as
// each closing bracket simply drops the last level.
struct Level
{
    bool object = false;
    QString path;
    QSet<QString> keys;
    bool expectingKey = true; // objects
    QString key;              // objects: the key of the value being read
    int index = 0;            // arrays
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The string that starts at the quote at `at`, decoded as QJsonDocument does;
// `at` ends past its closing quote. The text is known to be valid JSON.
QString readString(const QByteArray &json, int &at)
{
    QString text;
    int run = ++at; // start of the bytes without escapes
    while (at < json.size() && json[at] != '"') {
        if (json[at] != '\\') {
            ++at;
            continue;
        }
        // A backslash byte is never part of a longer UTF-8 sequence, so each run holds whole
        // characters.
        text += QString::fromUtf8(json.constData() + run, at - run);
        const char escaped = json[at + 1];
        // Steps over the escaped character too, so that an escaped quote does not end the string.
        at += 2;
        switch (escaped) {
        case 'b':
            text += QLatin1Char('\b');
            break;
        case 'f':
            text += QLatin1Char('\f');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case 'u': {
            // The digits 00e9 give 14 * 16 + 9 = 233. A surrogate pair arrives as two escapes,
            // whose units join up in text.
            ushort unit = 0;
            for (int i = 0; i < 4 && at < json.size(); ++i, ++at)
                unit = ushort(unit * 16 + qMax(0, hexDigit(json[at])));
            text += QChar(unit);
            break;
        }
        default: // '"', '\\', '/'
            text += QLatin1Char(escaped);
        }
        run = at;
    }
    text += QString::fromUtf8(json.constData() + run, at - run);
    ++at;
    return text;
}

QString childPath(const Level &parent)
{
    // Gives gpis[2] for the third element of gpis, and gpis[2].range for a container under that
    // element's key range.
    if (!parent.object)
        return parent.path + QStringLiteral("[%1]").arg(parent.index);
    return parent.path.isEmpty() ? parent.key : parent.path + QLatin1Char('.') + parent.key;
}

} // namespace

QString duplicateJsonKey(const QByteArray &json)
{
    QVector<Level> levels;
    int at = 0;
    while (at < json.size()) {
        const char c = json[at];
        if (c == '"') {
            const QString text = readString(json, at);
            // String values and strings in arrays are passed over; only a string where a key is
            // due counts.
            if (levels.isEmpty() || !levels.last().object || !levels.last().expectingKey)
                continue;
            Level &level = levels.last();
            if (level.keys.contains(text))
                return level.path.isEmpty()
                           ? QStringLiteral("duplicate top-level field \"%1\"").arg(text)
                           : QStringLiteral("%1: duplicate field \"%2\"").arg(level.path, text);
            level.keys.insert(text);
            level.key = text;
            level.expectingKey = false;
            continue;
        }
        if (c == '{' || c == '[') {
            Level level;
            level.object = c == '{';
            // Has to come before the append, while the last level is still the parent.
            if (!levels.isEmpty())
                level.path = childPath(levels.last());
            levels.append(level);
        } else if (c == '}' || c == ']') {
            levels.removeLast();
        } else if (c == ',' && !levels.isEmpty()) {
            // Without this step the object's next key would be taken for a value, and array paths
            // would stay at index 0.
            Level &level = levels.last();
            if (level.object)
                level.expectingKey = true;
            else
                ++level.index;
        }
        ++at;
    }
    return QString();
}
