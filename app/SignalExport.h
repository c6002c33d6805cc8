#pragma once

#include <QHash>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TSignalDatabase;
class TTraceReader;
struct TCanMsg;
struct TDbcMessage;
struct TDbcSignal;

// Header line of the signal table (without its CR LF).
constexpr std::string_view SignalTableHeaderLine = "Zeit;ID;Nachricht;Signal;Rohwert;Wert;Einheit;Text";

// Decodes a recording with the loaded databases into a semicolon-separated table in UTF-8
// with CR LF line ends, like the program's other tables: one line per signal of every frame
// a database knows, in frame order and then in the order of the message's signals.
// Multiplexed signals only while present; remote frames carry no signals. A unit or value
// text holding a semicolon, a quote or a line break is quoted, quotes doubled.
// Everything the lines need is prepared once, so a frame allocates nothing.
class TSignalExport {
public:
    // Takes a block of the table; false stops the export.
    using TSink = std::function<bool(const char* data, size_t size)>;

    // The database must outlive the export and stay unchanged.
    explicit TSignalExport(const TSignalDatabase& database);

    // Writes the header and the lines of every frame `reader` has left. False when the
    // sink refused a block, or reading failed (the reader's ErrorText says why).
    bool Write(TTraceReader& reader, const TSink& sink);
    int64_t LineCount() const { return Lines; }

private:
    struct TPreparedSignal {
        const TDbcSignal* Signal = nullptr;
        std::string Name;
        std::string Unit;
        std::vector<std::string> ValueTexts;   // as the signal's ValueTexts
    };
    struct TPreparedMessage {
        const TDbcMessage* Message = nullptr;
        std::string Name;
        std::vector<TPreparedSignal> Signals;
    };

    void AppendFrame(const TPreparedMessage& prepared, const TCanMsg& frame, std::string_view time);

    const TSignalDatabase& Database;
    QHash<const TDbcMessage*, TPreparedMessage> Prepared;
    std::string Out;
    char TimeBuffer[32] = {};
    int64_t Lines = 0;
};
