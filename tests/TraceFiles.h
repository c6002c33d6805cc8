#pragma once

#include "core/TraceFormat.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

// What a writer of `format` makes of `frames`, closing part included.
inline std::string Written(TTraceFormat format, const std::vector<TCanMsg>& frames)
{
    const std::unique_ptr<TTraceWriter> writer = TraceFormatInfo(format).MakeWriter();
    std::string out;
    for (const TCanMsg& frame : frames)
        writer->Write(frame, out);
    writer->Flush(out);
    writer->Finish(out);
    return out;
}

struct ReadBack {
    std::unique_ptr<TTraceReader> Reader;
    QString Error;
    std::vector<TCanMsg> Frames;
};

// Every frame of the trace at `path`, opened as the replay opens it.
inline ReadBack ReadTrace(const QString& path)
{
    ReadBack back;
    back.Reader = OpenTrace(path, back.Error);
    TCanMsg frame;
    int64_t timeUs;
    while (back.Reader && back.Reader->Next(frame, timeUs))
        back.Frames.push_back(frame);
    return back;
}
