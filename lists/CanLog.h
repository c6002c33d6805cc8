#pragma once

#include "core/CanMessage.h"
#include "traces/TraceFormat.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The views of a receive list. "Signale" shows the frames of the ID list as their
// signals; its log is that of the ID list.
enum class TAnsicht { IdListe, Protokoll, Signale };

// The receive log ("CAN-Log"): semicolon-separated, CR LF, all numbers unsigned decimal.
extern const char CanLogHeader[];

// Appends the line of one entry as the view writes it, CR LF included.
void AppendCanLogLine(QByteArray& out, const TCanMessage& entry, TAnsicht view);

// Writes the header and one line per entry but error frames, replacing the file. False when the file could
// not be written; an existing file is then left as it was and `errorText` says why.
bool SaveCanLog(const QString& fileName, TAnsicht view, size_t count,
                const std::function<TCanMessage(size_t)>& entryAt, QString* errorText = nullptr);

// The same entries as a trace in a format that has a writer (trace order, the whole times
// to the microsecond, error frames as the format writes them), replacing the file; false
// leaves an existing file as it was.
bool SaveTrace(const QString& fileName, const TTraceFormatInfo& format, size_t count,
               const std::function<TCanMessage(size_t)>& entryAt, QString* errorText = nullptr);
