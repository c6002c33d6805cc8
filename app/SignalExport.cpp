/*
 * Turns the frames of a recording into lines of a signal table, collected in one buffer and handed
 * to the sink in blocks. The constructor prepares the names, units and value texts as finished
 * table fields, keyed by the database's message pointers. Write then looks up each frame's message
 * and lets AppendFrame add its lines, using those prepared fields.
 */
#include "app/SignalExport.h"

#include "core/TableText.h"
#include "databases/SignalDatabase.h"
#include "databases/SignalDecode.h"
#include "traces/TraceFormat.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr size_t BlockSize = 1 << 16;

template <typename T>
void AppendNumber(std::string& out, T value)
{
    // Enough for any 64-bit integer, which takes at most 20 characters with its sign. to_chars
    // adds no terminator, hence the length from its end pointer.
    char text[24];
    out.append(text, size_t(std::to_chars(text, std::end(text), value).ptr - text));
}

void AppendShortest(std::string& out, double value)
{
    char text[MaxShortestNumberLength];
    out.append(text, WriteShortestNumber(text, value));
}

} // namespace

TSignalExport::TSignalExport(const TSignalDatabase& database)
    : Database(database)
{
    for (const TDbcMessage* message : database.Messages()) {
        // This reference holds only until the next insertion into the hash, so it is not kept past
        // this round.
        TPreparedMessage& prepared = Prepared[message];
        prepared.Message = message;
        prepared.Name = TableField(message->Name);
        for (const TDbcSignal& signal : message->Signals) {
            TPreparedSignal& preparedSignal = prepared.Signals.emplace_back();
            preparedSignal.Signal = &signal;
            preparedSignal.Name = TableField(signal.Name);
            preparedSignal.Unit = TableField(signal.Unit);
            // Same order as the signal's own list: AppendFrame finds the text by its index.
            for (const TDbcValueText& valueText : signal.ValueTexts)
                preparedSignal.ValueTexts.push_back(TableField(valueText.Text));
        }
    }
    // The surplus takes the lines by which the last frame overshoots a block; a longer overshoot
    // just makes the string grow.
    Out.reserve(BlockSize + 4096);
}

bool TSignalExport::Write(TTraceReader& reader, const TSink& sink)
{
    // Starting afresh also drops what a failed earlier run left in the buffer. The header is not
    // counted as a line.
    Lines = 0;
    Out.assign(SignalTableHeaderLine);
    Out += "\r\n";
    TCanMsg frame;
    int64_t timeUs;
    while (reader.Next(frame, timeUs)) {
        if (frame.Flags & (DriverFlags::Remote | DriverFlags::Error))
            continue;
        // Extended and standard frames with the same number are looked up as different messages.
        const TDbcMessage* message = Database.FindMessage(frame.Id, (frame.Flags & DriverFlags::Extended) != 0);
        if (!message)
            continue;
        // Dereferenced without a check: this relies on FindMessage returning only messages that
        // Messages() listed in the constructor.
        AppendFrame(*Prepared.constFind(message), frame, reader.TimeText(timeUs, TimeBuffer));
        // Tested after a whole frame, so a line is never split between blocks: 65500 bytes plus
        // 120 go out as one block of 65620.
        if (Out.size() >= BlockSize) {
            if (!sink(Out.data(), Out.size()))
                return false;
            Out.clear();
        }
    }
    // Next also returns false on an error. The lines still in the buffer are then withheld, but
    // blocks already passed to the sink stay there.
    if (!reader.ErrorText().isEmpty())
        return false;
    return Out.empty() || sink(Out.data(), Out.size());
}

void TSignalExport::AppendFrame(const TPreparedMessage& prepared, const TCanMsg& frame, std::string_view time)
{
    // A length field above 8 is cut to 8, so 12 is decoded as 8 bytes.
    const int size = std::min(int(frame.Flags & DriverFlags::LengthMask), 8);
    for (const TPreparedSignal& preparedSignal : prepared.Signals) {
        const TDbcSignal& signal = *preparedSignal.Signal;
        if (!SignalPresent(*prepared.Message, signal, frame.Data, size))
            continue;
        const quint64 bits = ExtractSignalBits(signal, frame.Data, size);
        Out += time;
        Out += ';';
        AppendNumber(Out, frame.Id);
        Out += ';';
        Out += prepared.Name;
        Out += ';';
        Out += preparedSignal.Name;
        Out += ';';
        // A float signal's raw value is the number its bits stand for, before factor and offset.
        if (signal.ValueType != TDbcValueType::Integer)
            AppendShortest(Out, SignalRawValue(signal, bits));
        else if (signal.IsSigned)
            AppendNumber(Out, SignalRawSigned(signal, bits));
        else
            AppendNumber(Out, bits);
        Out += ';';
        AppendShortest(Out, SignalPhysicalValue(signal, bits));
        Out += ';';
        Out += preparedSignal.Unit;
        Out += ';';
        // The pointer's distance from the start of the list is the index, 2 for the third entry.
        // Without a matching text the field stays empty.
        if (const TDbcValueText* valueText = FindValueText(signal, bits))
            Out += preparedSignal.ValueTexts[size_t(valueText - signal.ValueTexts.constData())];
        Out += "\r\n";
        ++Lines;
    }
}
