#pragma once

#include <QStringList>

#include <cstdio>
#include <memory>

class TSignalDatabase;
class TTraceReader;

// Loads the databases into `database` and opens the recording; when a file cannot be read
// the reason goes to `err` in German and the answer is null.
std::unique_ptr<TTraceReader> OpenCommandLineInput(const QStringList& databases, const QString& recording,
                                                   TSignalDatabase& database, std::FILE* err);
// What the reader passed over, the first malformed place and the counts, on `err`, so that
// nothing is lost unnoticed.
void SaySkipped(std::FILE* err, const TTraceReader& reader);
