#pragma once

#include "traces/TraceFormat.h"

#include <QFile>
#include <vector>
#include <zlib.h>

// The binary logging format: a file header ("LOGG") with counts, sizes and the start and
// stop time, then objects ("LOBJ"); the frames lie in log containers, each a zlib stream
// of objects, which may go on from one container into the next. Frames are CAN messages
// (types 1 and 86) and extended error frames (73); CAN FD messages (100, 101) are
// counted as unsupported, objects of other kinds as skipped. Object times count from
// the header's start time, in nanoseconds or in 10 µs steps.
//
// The reader keeps one container at a time and trusts no count or size of the file
// header, so a file whose header was never brought up to date (a recording cut short)
// reads as its containers. A size no container needs is refused before anything is
// allocated for it; after a bad place it looks for the next object.
class TBlfReader : public TTraceReader {
public:
    TBlfReader();
    ~TBlfReader() override;

    bool Open(const QString& fileName, std::string_view head) override;
    bool Next(TCanMsg& frame, int64_t& timeUs) override;
    int64_t Position() const override { return Offset; }
    int64_t Size() const override { return FileSize; }
    std::string_view Channel(char (&buffer)[16]) const override;

    // The largest container, packed or unpacked, that is read.
    static constexpr uint32_t MaxContainerSize = 4 << 20;

private:
    enum class TObject { Frame, Other, Incomplete };

    TObject ParseObject(TCanMsg& frame, int64_t& timeUs);
    bool ParseFrame(uint32_t type, const char* body, TCanMsg& frame);
    bool LoadContainer();
    void Unpack(uint16_t method, uint32_t unpackedSize, size_t packedSize);
    bool ReadAt(int64_t offset, char* to, int64_t size);
    int64_t FindObjectFrom(int64_t offset);
    void Malformed(const std::string& text) { NoteMalformed(ContainerOffset, text); }

    QFile File;
    int64_t FileSize = 0;
    int64_t Offset = 0;            // of the next object in the file
    int64_t ContainerOffset = 0;   // of the container whose objects are read
    int64_t StartUs = 0;           // the time objects count from
    std::vector<char> Packed;
    std::vector<char> Objects;     // an object carried over from the last container, then this one's
    size_t Pos = 0;
    size_t End = 0;
    uint64_t SkipLeft = 0;         // of an object of another kind that goes on in this container
    uint16_t FrameChannel = 0;     // of the frame read last
    bool ContainerNoted = false;   // the container was noted as bad, cut short or not what it says
    bool Resyncing = false;        // a bad place in the container was noted; no note until an object is found
    z_stream Inflater{};
};

// Gathers the objects of about 128 KiB of frames into a compressed container; only
// whole objects go into a container, so the file is whole after each one. The file
// header is written with the first frame, dated but with no counts; FinalOpening gives it
// with them. Its dates are local time without a UTC offset, so a file whose first frame
// falls in the hour the clock repeats in autumn starts before that hour.
class TBlfWriter : public TTraceWriter {
public:
    TBlfWriter();
    ~TBlfWriter() override;

    int Write(const TCanMsg& frame, std::string& out) override;
    int Flush(std::string& out) override;
    void Finish(std::string& out) override;
    std::string FinalOpening() const override;

    static constexpr size_t ContainerSize = 128 * 1024;

private:
    std::string Header() const;

    std::string Objects;
    int Gathered = 0;
    bool HeaderWritten = false;
    int64_t StartUs = -1;   // the start time of the file: none before the first frame
    int64_t LastUs = 0;
    uint32_t ObjectCount = 0;
    uint64_t FileSize = 0;
    uint64_t UnpackedSize = 0;
    z_stream Deflater{};
};

// The mark of a BLF file: it starts with "LOGG".
bool IsBlfTrace(std::string_view head);
