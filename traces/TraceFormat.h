#pragma once

#include "core/CanMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The file formats of recorded traffic ("traces"). Each has a reader and may have a writer;
// the registry below ties them to their names, extensions and file dialog filters, so a
// format added there is at once playable, convertible and, with a writer, savable.
enum class TTraceFormat { Candump, CanLog, Csv, Asc, Blf, Trc };

// Reads a trace frame by frame as it is played; memory stays the same however long the
// file is. What is not a frame is skipped and counted: malformed places, CAN FD frames
// (no adapter here delivers them) and objects of other kinds.
class TTraceReader {
public:
    virtual ~TTraceReader() = default;

    // Opens the file whose first bytes are `head` (as many as OpenTrace reads). False
    // gives ErrorText, in German, naming the file.
    virtual bool Open(const QString& fileName, std::string_view head) = 0;
    // The next frame in file order with its time in microseconds (frame.TimeSec/TimeUSec
    // carry it too); false at the end of the file (ErrorText is set when reading failed).
    virtual bool Next(TCanMsg& frame, int64_t& timeUs) = 0;
    // The time of the frame Next returned last as seconds, as the file writes it where it
    // has a text of its own, else with six decimals; `buffer` may hold the text.
    virtual std::string_view TimeText(int64_t timeUs, char (&buffer)[32]) const;
    // How far into the file reading has come, in bytes, and the file's size: the share read.
    virtual int64_t Position() const = 0;
    virtual int64_t Size() const = 0;
    // The bus of the frame Next returned last as the file names it: candump's interface,
    // the channel number of ASC, BLF and TRC; empty where the format has none. `buffer`
    // may hold the text.
    virtual std::string_view Channel(char (&buffer)[16]) const;

    TTraceFormat Format() const { return FileFormat; }
    QString ErrorText() const { return Error; }
    int64_t MalformedCount() const { return Malformed; }
    int64_t UnsupportedCount() const { return Unsupported; }   // CAN FD frames
    int64_t SkippedCount() const { return Skipped; }           // objects of other kinds
    // Line number (1-based) or byte offset of the first malformed place; 0 for none.
    int64_t FirstMalformedPlace() const { return FirstMalformedAt; }
    // The start of the first malformed line (at most 80 bytes), or what is wrong at the byte offset.
    QByteArray FirstMalformedText() const { return FirstMalformed; }
    // The first malformed place as the log tells it: "Zeile 3 ist fehlerhaft und wird
    // übersprungen: …"; empty while there is none.
    QString FirstMalformedNote() const;
    // One line for each count that is not 0, as the log tells them.
    QStringList CountNotes() const;

protected:
    enum class TPlace { Line, Byte };
    TTraceReader(TTraceFormat format, TPlace place) : FileFormat(format), Place(place) {}

    void NoteMalformed(int64_t place, std::string_view text);
    void ResetCounts();

    QString Error;
    int64_t Unsupported = 0;
    int64_t Skipped = 0;

private:
    TTraceFormat FileFormat;
    TPlace Place;
    int64_t Malformed = 0;
    int64_t FirstMalformedAt = 0;
    QByteArray FirstMalformed;
};

// Turns frames into the bytes of a trace, appended to `out` by the caller's buffer: the
// same writer serves a whole-file save (TTraceSave) and the live recording
// (TCanRecorder), which writes out in place and keeps only whole parts after a failure.
// A writer keeps what the format needs between frames (an opening part before the first
// frame, times counted from the first frame, frames gathered into blocks).
class TTraceWriter {
public:
    virtual ~TTraceWriter() = default;

    // Appends one frame, with the opening part before the first. Returns how many frames
    // `out` now holds whole that it did not before: 1 for a format of lines, 0 while a
    // format of blocks gathers frames, then the block's frames. Cut anywhere after the
    // bytes of such a call, the file still reads back as exactly those frames.
    virtual int Write(const TCanMsg& frame, std::string& out) = 0;
    // Appends what frames are gathered, so that the file is whole up to here (the live
    // recording calls it before each write); returns their count.
    virtual int Flush(std::string& /*out*/) { return 0; }
    // Appends the closing part after Flush (and the opening part when there was no frame).
    virtual void Finish(std::string& out) = 0;
    // The opening part again with what only the end knows (counts, sizes, times), to be
    // written over the file's first bytes after Finish; empty where the opening part never
    // changes. A file without it still reads whole.
    virtual std::string FinalOpening() const { return {}; }
};

// A format of the registry.
struct TTraceFormatInfo {
    TTraceFormat Format;
    const char* Name;        // German, as dialogs and the log show it
    const char* Extension;   // without the dot
    // Whether the file's first bytes carry the format's mark (a header line, a signature).
    bool (*Recognizes)(std::string_view head);
    std::unique_ptr<TTraceReader> (*MakeReader)();
    std::unique_ptr<TTraceWriter> (*MakeWriter)();   // null: read only
    // Without a mark of its own (its frame lines are the mark): tried after every other format.
    bool Fallback = false;
    // Its writer suits the live recording: frames written as they come, whole after each.
    bool Recordable = false;
};

// Every format, in the order dialogs list them.
std::span<const TTraceFormatInfo> TraceFormats();
const TTraceFormatInfo& TraceFormatInfo(TTraceFormat format);
// The format written to a file of this name, by its extension (any letter case); null when
// no writable format has it.
const TTraceFormatInfo* WritableTraceFormat(const QString& fileName);

// "candump-Log (*.log)", as a file dialog's filter names the format.
QString TraceFilterName(const TTraceFormatInfo& info);
// The filter of a file dialog that opens a recording: all formats together first, then each,
// then every file; "|"-separated as TPrompts takes it.
QString TraceOpenFilter();
// The filters of a save dialog, one for each format with a writer (with `recordable`: each
// the live recording may write), "|"-separated as TPrompts takes them, "|" at the end.
QString TraceSaveFilter(bool recordable);
// The format a save dialog's answer asks for among those: a typed extension of one of them
// wins, else the chosen filter ("CSV (*.csv)"); a name without extension is given the
// format's. Null for neither.
const TTraceFormatInfo* ChosenTraceFormat(QString& fileName, const QString& chosenFilter, bool recordable);
// The names of the formats that can be read: "candump-Log, CAN-Log, CSV, Vector ASC, BLF oder TRC".
QString ReadableTraceNames();
// Bytes of a file as a message can show them: control and non-ASCII bytes as "?".
QString PrintableTraceText(const QByteArray& bytes);

// As many bytes as recognition and the reader's first check look at.
constexpr qint64 TraceHeadSize = 1 << 20;

// German messages naming the file: it is no trace of a known format; it cannot be opened
// (after a failed QFile::open, errno cleared before it); reading it failed with `error`.
QString NotATraceText(const QString& fileName);
QString TraceOpenErrorText(const QString& fileName);
QString TraceReadErrorText(const QString& fileName, int error);

// Opens a trace of any format, recognised by its content, not its name. Null gives
// `errorText` in German, naming the file.
std::unique_ptr<TTraceReader> OpenTrace(const QString& fileName, QString& errorText);
