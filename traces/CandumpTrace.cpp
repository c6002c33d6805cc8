/*
 * Adapters that give the text-trace reader and writer interfaces the candump format, leaving the
 * line syntax to Candump::ParseLine and Candump::FormatLine.
 */
#include "traces/CandumpTrace.h"

#include "traces/CandumpLine.h"

std::string_view TCandumpReader::TimeText(int64_t, char (&)[32]) const
{
    const std::string_view line = FrameLine();
    const size_t open = line.find('(');
    // For "(12.5) can0" the parentheses are at 0 and 5, so the count is 4: "12.5".
    return line.substr(open + 1, line.find(')', open) - open - 1);
}

TTextLine TCandumpReader::ParseLine(std::string_view line, TCanMsg& frame, int64_t& timeUs) const
{
    return Candump::ParseLine(line, frame, timeUs);
}

int TCandumpWriter::Write(const TCanMsg& frame, std::string& out)
{
    char line[Candump::MaxFormattedLine];
    out.append(line, Candump::FormatLine(line, frame, Candump::InterfaceName));
    return 1;
}

bool IsCandumpTrace(std::string_view head)
{
    return TCandumpReader().HeadHasFrame(head);
}
