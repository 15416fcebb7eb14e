// Two threads append to one QString without a lock. Every access the
// sanitizer sees is made inside Qt's code (the copies of the characters), yet
// the race is this program's: the report must not be left out.
#include <QString>

#include <thread>

namespace {

QString g_shared;

__attribute__((noinline)) void appendPieces()
{
    const QString piece = QStringLiteral("0123456789");
    for (int i = 0; i < 200; ++i)
        g_shared.append(piece);
}

} // namespace

int main()
{
    // Room for every piece: the race stays on the characters and the length
    // and never frees a block the other thread still copies into.
    g_shared.reserve(4096);
    std::thread other(appendPieces);
    appendPieces();
    other.join();
    return 0;
}
