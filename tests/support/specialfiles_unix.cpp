/*
 * Creates a FIFO with mkfifo for its owner alone; an existing path fails.
 */
#include "specialfiles.h"

#include <QFile>

#include <sys/stat.h>

bool SpecialFiles::makeFifo(const QString &path)
{
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
