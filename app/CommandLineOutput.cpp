/*
 * Writes one line of text as UTF-8, whatever the system's locale.
 */
#include "app/CommandLineOutput.h"

void SayLine(std::FILE* file, const QString& text)
{
    const QByteArray utf8 = (text + u'\n').toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), file);
}
