#pragma once

#include "core/FileSave.h"
#include "traces/TraceFormat.h"

// Saves a trace as a whole new file in a format that has a writer: an existing file is
// replaced only once the new one reached the disk whole (TFileSave).
class TTraceSave {
public:
    TTraceSave(const QString& fileName, const TTraceFormatInfo& format);

    bool Open();
    // False once writing failed; the frames after it are not written.
    bool Write(const TCanMsg& frame);
    // Adds the format's closing part and replaces the file.
    bool Commit();
    // Why the save failed, one German sentence.
    QString ErrorText() const { return File.ErrorText(); }

private:
    bool WriteBlock();

    TFileSave File;
    std::unique_ptr<TTraceWriter> Writer;
    std::string Block;
};
