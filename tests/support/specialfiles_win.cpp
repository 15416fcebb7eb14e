#include "specialfiles.h"

// Windows' named pipes live outside the file system: a path names no FIFO.
bool SpecialFiles::makeFifo(const QString &)
{
    return false;
}
