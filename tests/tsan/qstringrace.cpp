// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Two threads write into one QString without a lock. Every access the
// sanitizer sees is made inside Qt's code (the copies of the characters), yet
// the race is this program's: the report must not be left out.
#include <QString>

#include <thread>

namespace {

QString g_shared;

// The same characters every time, whichever thread runs first: the race
// stays on them, never reallocates, and cannot be missed by timing.
__attribute__((noinline)) void overwrite()
{
    const QString piece = QStringLiteral("0123456789");
    for (int i = 0; i < 200; ++i)
        g_shared.replace(0, piece.size(), piece);
}

} // namespace

int main()
{
    g_shared = QString(64, QLatin1Char(' '));
    std::thread other(overwrite);
    overwrite();
    other.join();
    return 0;
}
