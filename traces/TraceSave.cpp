/*
 * Gathers a writer's output in memory and passes it to the file in blocks of about 1 MiB; Open
 * comes first, then Write for each frame, then Commit.
 */
#include "traces/TraceSave.h"

namespace {
constexpr size_t BlockSize = 1 << 20;
}

TTraceSave::TTraceSave(const QString& fileName, const TTraceFormatInfo& format)
    : File(fileName)
    , Writer(format.MakeWriter())
{
    Block.reserve(BlockSize + 4096);
}

bool TTraceSave::Open()
{
    return File.Open();
}

bool TTraceSave::Write(const TCanMsg& frame)
{
    Writer->Write(frame, Block);
    return Block.size() < BlockSize || WriteBlock();
}

bool TTraceSave::Commit()
{
    Writer->Flush(Block);
    Writer->Finish(Block);
    // Written over byte 0 onwards, so it has to follow the last block.
    const std::string opening = Writer->FinalOpening();
    return WriteBlock() && (opening.empty() || File.Overwrite(0, opening)) && File.Commit();
}

bool TTraceSave::WriteBlock()
{
    const bool written = File.Write(Block.data(), qint64(Block.size()));
    Block.clear();
    return written;
}
