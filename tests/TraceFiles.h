#pragma once

#include "traces/TraceFormat.h"

#include <QString>
#include <gtest/gtest.h>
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
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (const TCanMsg& frame : Frames)
            ids.push_back(frame.Id);
        return ids;
    }
};

// Every frame of the trace at `path`, opened as the replay opens it; the time a reader
// gives beside a frame is the frame's own.
inline ReadBack ReadTrace(const QString& path)
{
    ReadBack back;
    back.Reader = OpenTrace(path, back.Error);
    TCanMsg frame;
    int64_t timeUs;
    while (back.Reader && back.Reader->Next(frame, timeUs)) {
        EXPECT_EQ(timeUs, int64_t(frame.TimeSec) * 1'000'000 + frame.TimeUSec);
        back.Frames.push_back(frame);
    }
    return back;
}
