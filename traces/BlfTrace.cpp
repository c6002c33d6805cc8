#include "traces/BlfTrace.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t FileHeaderSize = 144;
constexpr size_t FileHeaderFields = 72;   // what is read of it; the rest is zeros
constexpr std::string_view ObjectMark = "LOBJ";
constexpr size_t BaseHeaderSize = 16;     // "LOBJ", header size, header version, object size, object type
constexpr size_t ContainerHeaderSize = 32;
constexpr size_t CanBodySize = 16;
constexpr size_t ErrorBodySize = 32;
constexpr size_t LargestFrameObject = 1024;   // more is no frame object; it would not be carried over
constexpr uint32_t LargestObject = 16 << 20;   // more is no object but a bad place, not skipped over

constexpr uint32_t LogContainer = 10;
constexpr uint32_t CanMessage = 1;
constexpr uint32_t CanMessage2 = 86;
constexpr uint32_t CanErrorExt = 73;
constexpr uint32_t CanFdMessage = 100;
constexpr uint32_t CanFdMessage64 = 101;

constexpr uint16_t Uncompressed = 0;
constexpr uint16_t Zlib = 2;

constexpr uint32_t TimeTenMicros = 1;
constexpr uint32_t TimeNanos = 2;
constexpr uint32_t ExtendedIdBit = 0x80000000;
constexpr uint8_t RemoteBit = 0x80;
constexpr uint16_t Channel = 1;   // channels count from 1

// Before 1990 a time is taken as counted from the adapter's start, not a date: the file
// then starts at no date, as python-can writes it.
constexpr int64_t FirstDateUs = 631'152'000'000'000;

template <typename T>
T Get(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);   // the format is little-endian, as this machine
    return value;
}

template <typename T>
void Put(char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

bool IsObjectMark(const char* at)
{
    return std::memcmp(at, "LOBJ", 4) == 0;
}

// The date and time the file counts from, local time as the format keeps it; 0 for none.
int64_t SystemTimeUs(const char* at)
{
    uint16_t field[8];
    std::memcpy(field, at, sizeof field);
    const QDate date(field[0], field[1], field[3]);
    const QTime time(field[4], field[5], field[6], field[7]);
    if (field[0] == 0 || !date.isValid() || !time.isValid())
        return 0;
    return std::max<int64_t>(QDateTime(date, time).toMSecsSinceEpoch() * 1000, 0);
}

void PutSystemTime(char* at, int64_t timeUs)
{
    uint16_t field[8] = {};
    if (timeUs >= FirstDateUs) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeUs / 1000);
        const QDate date = local.date();
        const QTime time = local.time();
        const uint16_t values[8] = {uint16_t(date.year()), uint16_t(date.month()), uint16_t(date.dayOfWeek() % 7),
                                    uint16_t(date.day()),  uint16_t(time.hour()),  uint16_t(time.minute()),
                                    uint16_t(time.second()), uint16_t(time.msec())};
        std::copy(std::begin(values), std::end(values), field);
    }
    std::memcpy(at, field, sizeof field);
}

// Whether the local date and time of `ms` name another moment too: the hour the clock
// repeats in autumn. Clock changes lie more than six hours apart.
bool IsRepeatedLocalTime(int64_t ms)
{
    constexpr int64_t SixHoursMs = 6 * 3'600'000;
    const int offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    for (const int64_t near : {ms - SixHoursMs, ms + SixHoursMs}) {
        const int otherOffset = QDateTime::fromMSecsSinceEpoch(near).offsetFromUtc();
        const int64_t twinMs = ms + int64_t(offset - otherOffset) * 1000;
        if (otherOffset != offset && QDateTime::fromMSecsSinceEpoch(twinMs).offsetFromUtc() == otherOffset)
            return true;
    }
    return false;
}

// The start a file of frames from `firstUs` on counts from. The header keeps whole
// milliseconds in local time without its UTC offset; in the repeated hour of autumn, where
// readers would take either moment, the start is the last whole minute before that hour
// began, and the objects count on from there.
int64_t StartOfFile(int64_t firstUs)
{
    if (firstUs < FirstDateUs)
        return 0;
    int64_t ms = firstUs / 1000;
    while (IsRepeatedLocalTime(ms))
        ms -= ms % 60'000 ? ms % 60'000 : 60'000;
    return ms * 1000;
}

} // namespace

TBlfReader::TBlfReader() : TTraceReader(TTraceFormat::Blf, TPlace::Byte)
{
    inflateInit(&Inflater);
}

TBlfReader::~TBlfReader()
{
    inflateEnd(&Inflater);
}

bool TBlfReader::Open(const QString& fileName, std::string_view head)
{
    ResetCounts();
    File.setFileName(fileName);
    errno = 0;
    if (!File.open(QIODevice::ReadOnly)) {
        Error = TraceOpenErrorText(fileName);
        return false;
    }
    FileSize = File.size();
    const uint32_t headerSize = head.size() >= FileHeaderFields ? Get<uint32_t>(head.data() + 4) : 0;
    if (!IsBlfTrace(head) || headerSize < FileHeaderFields || headerSize > FileSize) {
        Error = QStringLiteral("Die Datei \"%1\" ist keine BLF-Datei: Ihr Dateikopf ist unvollständig.").arg(fileName);
        return false;
    }
    StartUs = SystemTimeUs(head.data() + 40);
    Offset = headerSize;
    Pos = End = 0;
    SkipLeft = 0;
    ContainerNoted = Resyncing = false;
    return true;
}

bool TBlfReader::Next(TCanMsg& frame, int64_t& timeUs)
{
    for (;;) {
        while (End - Pos >= BaseHeaderSize) {
            const TObject object = ParseObject(frame, timeUs);
            if (object == TObject::Frame)
                return true;
            if (object == TObject::Incomplete)
                break;
        }
        if (!LoadContainer()) {
            if (Error.isEmpty() && !ContainerNoted && std::search(Objects.data() + Pos, Objects.data() + End, ObjectMark.begin(), ObjectMark.end()) != Objects.data() + End)
                Malformed("Die Datei endet in einem Objekt");
            Pos = End = 0;
            return false;
        }
    }
}

// One object at Pos, after up to 7 bytes of padding; Pos moves past what it used.
TBlfReader::TObject TBlfReader::ParseObject(TCanMsg& frame, int64_t& timeUs)
{
    const char* data = Objects.data();
    const char* window = data + Pos + 7 + 4;   // Next leaves at least a base header here
    const char* at = IsObjectMark(data + Pos) ? data + Pos : std::search(data + Pos, window, ObjectMark.begin(), ObjectMark.end());
    if (at == window) {
        if (!Resyncing)
            Malformed("Objekt ohne Kennung LOBJ im Container");
        Resyncing = true;
        at = std::search(data + Pos + 1, data + End, ObjectMark.begin(), ObjectMark.end());
        Pos = at == data + End ? End - 3 : size_t(at - data);   // the mark may begin in the last bytes
        return TObject::Other;
    }
    Pos = size_t(at - data);
    if (End - Pos < BaseHeaderSize)
        return TObject::Incomplete;
    const uint16_t headerVersion = Get<uint16_t>(at + 6);
    const uint32_t size = Get<uint32_t>(at + 8);
    const uint32_t type = Get<uint32_t>(at + 12);
    const bool frameKind = type == CanMessage || type == CanMessage2 || type == CanErrorExt;
    const size_t headerSize = BaseHeaderSize + (headerVersion == 1 ? 16 : 24);
    const size_t bodySize = type == CanErrorExt ? ErrorBodySize : CanBodySize;
    if (size < BaseHeaderSize || size > LargestObject || (frameKind && (size > LargestFrameObject || size < headerSize + bodySize))
        || (headerVersion != 1 && headerVersion != 2)) {
        if (!Resyncing)
            Malformed("Objekt mit Kopfversion " + std::to_string(headerVersion) + ", Typ " + std::to_string(type) + " und "
                      + std::to_string(size) + " Bytes");
        Resyncing = true;
        Pos += 4;
        return TObject::Other;
    }
    Resyncing = false;
    if (!frameKind) {
        if (type == CanFdMessage || type == CanFdMessage64)
            ++Unsupported;
        else
            ++Skipped;
        SkipLeft = std::max<uint64_t>(size, End - Pos) - (End - Pos);
        Pos += std::min<size_t>(size, End - Pos);
        return TObject::Other;
    }
    if (End - Pos < size)
        return TObject::Incomplete;
    Pos += size;
    const uint32_t flags = Get<uint32_t>(at + 16);
    const uint64_t stamp = Get<uint64_t>(at + 24);
    int64_t offsetUs = -1;
    if (flags == TimeTenMicros && stamp <= uint64_t(MaxFrameTimeUs) / 10)
        offsetUs = int64_t(stamp) * 10;
    else if (flags == TimeNanos)
        offsetUs = int64_t(stamp / 1000 + (stamp % 1000 >= 500 ? 1 : 0));
    if (offsetUs < 0 || offsetUs > MaxFrameTimeUs - StartUs) {
        Malformed("Objekt mit Zeitstempel " + std::to_string(stamp) + " und Flags " + std::to_string(flags));
        return TObject::Other;
    }
    if (!ParseFrame(type, at + headerSize, frame))
        return TObject::Other;
    timeUs = StartUs + offsetUs;
    SetFrameTime(frame, timeUs);
    return TObject::Frame;
}

bool TBlfReader::ParseFrame(uint32_t type, const char* body, TCanMsg& frame)
{
    const bool error = type == CanErrorExt;
    const uint8_t dlc = uint8_t(body[error ? 10 : 3]);
    const uint32_t id = Get<uint32_t>(body + (error ? 16 : 4));
    const uint8_t flags = error ? 0 : uint8_t(body[2]);
    const bool extended = id & ExtendedIdBit;
    const uint32_t rawId = id & ~ExtendedIdBit;
    if (dlc > 15 || rawId > (extended || error ? MaxExtendedId : MaxStandardId)) {
        Malformed("CAN-Rahmen mit DLC " + std::to_string(dlc) + " und Kennung " + std::to_string(id));
        return false;
    }
    frame = TCanMsg{};
    frame.Id = rawId;
    FrameChannel = Get<uint16_t>(body);
    if (error)
        frame.Flags = DriverFlags::Error | dlc;
    else
        frame.Flags = (flags & RemoteBit ? DriverFlags::Remote : 0) | (extended ? DriverFlags::Extended : 0) | dlc;
    if (!(frame.Flags & DriverFlags::Remote))
        std::memcpy(frame.Data, body + (error ? 24 : 8), std::min<size_t>(dlc, 8));
    return true;
}

std::string_view TBlfReader::Channel(char (&buffer)[16]) const
{
    return {buffer, size_t(std::to_chars(buffer, std::end(buffer), FrameChannel).ptr - buffer)};
}

// Reads the next container's objects into Objects after what is carried over; false at
// the end of the file or when reading failed (ErrorText).
bool TBlfReader::LoadContainer()
{
    while (FileSize - Offset >= int64_t(BaseHeaderSize)) {
        char header[ContainerHeaderSize] = {};
        if (!ReadAt(Offset, header, std::min<int64_t>(ContainerHeaderSize, FileSize - Offset)))
            return false;
        ContainerOffset = Offset;
        const uint32_t size = Get<uint32_t>(header + 8);
        const uint32_t type = Get<uint32_t>(header + 12);
        if (!IsObjectMark(header) || size < BaseHeaderSize || (type == LogContainer && size < ContainerHeaderSize)
            || (type == LogContainer && size - ContainerHeaderSize > MaxContainerSize)) {
            NoteMalformed(Offset, IsObjectMark(header) ? "Objekt vom Typ " + std::to_string(type) + " mit " + std::to_string(size) + " Bytes"
                                                       : std::string("Objekt ohne Kennung LOBJ"));
            Offset = FindObjectFrom(Offset + 1);
            continue;
        }
        const int64_t next = Offset + size + size % 4;
        if (type != LogContainer) {
            ++Skipped;
            Offset = next;
            continue;
        }
        if (FileSize - Offset < int64_t(ContainerHeaderSize)) {
            NoteMalformed(Offset, "Die Datei endet im Container");
            ContainerNoted = true;
            break;
        }
        const uint16_t method = Get<uint16_t>(header + 16);
        const uint32_t unpackedSize = Get<uint32_t>(header + 24);
        const size_t packedSize = size_t(std::min<int64_t>(size - ContainerHeaderSize, FileSize - Offset - int64_t(ContainerHeaderSize)));
        Offset = next;
        if ((method != Zlib && method != Uncompressed) || unpackedSize > MaxContainerSize) {
            NoteMalformed(ContainerOffset, "Container mit Kompression " + std::to_string(method) + " und " + std::to_string(unpackedSize) + " Bytes");
            continue;
        }
        Packed.resize(std::max(Packed.size(), packedSize));
        if (!ReadAt(ContainerOffset + int64_t(ContainerHeaderSize), Packed.data(), int64_t(packedSize)))
            return false;
        ContainerNoted = packedSize < size - ContainerHeaderSize;
        if (ContainerNoted)
            Malformed("Die Datei endet im Container");
        Unpack(method, unpackedSize, packedSize);
        return true;
    }
    if (FileSize > Offset && !ContainerNoted)
        NoteMalformed(Offset, "Rest der Datei ohne Objekt");
    Offset = FileSize;
    return false;
}

// Unpacks into Objects behind the carried part as much as the stream gives whole, and
// never more than the container says it holds.
void TBlfReader::Unpack(uint16_t method, uint32_t unpackedSize, size_t packedSize)
{
    const size_t carried = End - Pos;
    if (carried)   // an empty buffer has no data pointer to move from
        std::memmove(Objects.data(), Objects.data() + Pos, carried);
    Objects.resize(std::max(Objects.size(), carried + (method == Zlib ? unpackedSize : packedSize)));
    Pos = 0;
    size_t produced;
    if (method == Uncompressed) {
        std::memcpy(Objects.data() + carried, Packed.data(), packedSize);
        produced = packedSize;
    } else {
        inflateReset(&Inflater);
        Inflater.next_in = reinterpret_cast<Bytef*>(Packed.data());
        Inflater.avail_in = uInt(packedSize);
        Inflater.next_out = reinterpret_cast<Bytef*>(Objects.data() + carried);
        Inflater.avail_out = uInt(unpackedSize);
        const int result = inflate(&Inflater, Z_FINISH);
        produced = unpackedSize - Inflater.avail_out;
        const bool whole = result == Z_STREAM_END && produced == unpackedSize;
        if (!whole && !ContainerNoted)   // a container cut short by the end of the file is noted already
            Malformed(result == Z_DATA_ERROR || result == Z_NEED_DICT
                          ? std::string("Die zlib-Daten des Containers sind fehlerhaft")
                          : "Der Container entpackt nicht zu den angegebenen " + std::to_string(unpackedSize) + " Bytes");
        ContainerNoted = ContainerNoted || !whole;
    }
    End = carried + produced;
    // Only an object of another kind that filled the last container goes on here, and
    // then nothing was carried over.
    const size_t skip = size_t(std::min<uint64_t>(SkipLeft, produced));
    Pos = skip;
    SkipLeft -= skip;
}

bool TBlfReader::ReadAt(int64_t offset, char* to, int64_t size)
{
    errno = 0;
    if (File.seek(offset) && File.read(to, size) == size)
        return true;
    Error = TraceReadErrorText(File.fileName(), errno);
    return false;
}

// The offset of the next "LOBJ" from `offset` on, or the end of the file; reads a block at a time.
int64_t TBlfReader::FindObjectFrom(int64_t offset)
{
    constexpr int64_t Block = 1 << 20;
    Packed.resize(std::max(Packed.size(), size_t(Block)));
    while (FileSize - offset >= 4) {
        // A hole of a sparse file holds only zeros, so no object begins in it.
        const off_t data = lseek(File.handle(), offset, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            return FileSize;
        offset = std::max<int64_t>(offset, data);
        const int64_t size = std::min(Block, FileSize - offset);
        if (!ReadAt(offset, Packed.data(), size))
            return FileSize;
        const char* found = std::search(Packed.data(), Packed.data() + size, ObjectMark.begin(), ObjectMark.end());
        if (found != Packed.data() + size)
            return offset + (found - Packed.data());
        offset += size - 3;
    }
    return FileSize;
}

TBlfWriter::TBlfWriter()
{
    // Level 3 writes two to three times as fast as the default and reads as fast; the
    // file is a fifth larger.
    deflateInit(&Deflater, 3);
    Objects.reserve(ContainerSize + 256);
}

TBlfWriter::~TBlfWriter()
{
    deflateEnd(&Deflater);
}

int TBlfWriter::Write(const TCanMsg& frame, std::string& out)
{
    const int64_t timeUs = FrameTimeUs(frame);
    if (StartUs < 0)
        StartUs = StartOfFile(timeUs);
    LastUs = timeUs;
    // Dated already: a recording cut short keeps this header.
    if (!HeaderWritten) {
        HeaderWritten = true;
        out += Header();
        FileSize = UnpackedSize = FileHeaderSize;
    }
    const bool error = frame.Flags & DriverFlags::Error;
    const bool extended = error || (frame.Flags & DriverFlags::Extended);
    const uint8_t dlc = uint8_t(frame.Flags & DriverFlags::LengthMask);
    const uint32_t bodySize = error ? ErrorBodySize : CanBodySize;
    const uint32_t size = BaseHeaderSize + 16 + bodySize;
    char object[BaseHeaderSize + 16 + ErrorBodySize] = {};
    std::memcpy(object, "LOBJ", 4);
    Put<uint16_t>(object + 4, BaseHeaderSize + 16);
    Put<uint16_t>(object + 6, 1);
    Put<uint32_t>(object + 8, size);
    Put<uint32_t>(object + 12, error ? CanErrorExt : CanMessage);
    Put<uint32_t>(object + 16, TimeNanos);
    // A time before the start cannot be told; it is taken as the start.
    Put<uint64_t>(object + 24, uint64_t(std::max<int64_t>(timeUs - StartUs, 0)) * 1000);
    char* body = object + 32;
    const uint32_t id = (frame.Id & (extended ? MaxExtendedId : MaxStandardId)) | (extended ? ExtendedIdBit : 0);
    Put<uint16_t>(body, Channel);
    if (error) {
        body[10] = char(dlc);
        Put<uint32_t>(body + 16, id);
        std::memcpy(body + 24, frame.Data, 8);
    } else {
        const bool remote = frame.Flags & DriverFlags::Remote;
        body[2] = char(remote ? RemoteBit : 0);
        body[3] = char(dlc);
        Put<uint32_t>(body + 4, id);
        if (!remote)
            std::memcpy(body + 8, frame.Data, std::min<size_t>(dlc, 8));
    }
    Objects.append(object, size);
    ++Gathered;
    ++ObjectCount;
    return Objects.size() >= ContainerSize ? Flush(out) : 0;
}

int TBlfWriter::Flush(std::string& out)
{
    if (Gathered == 0)
        return 0;
    const size_t begin = out.size();
    const uLong bound = deflateBound(&Deflater, uLong(Objects.size()));
    out.resize(begin + ContainerHeaderSize + bound + 3);
    char* container = out.data() + begin;
    deflateReset(&Deflater);
    Deflater.next_in = reinterpret_cast<Bytef*>(Objects.data());
    Deflater.avail_in = uInt(Objects.size());
    Deflater.next_out = reinterpret_cast<Bytef*>(container + ContainerHeaderSize);
    Deflater.avail_out = uInt(bound);
    deflate(&Deflater, Z_FINISH);
    const uint32_t size = uint32_t(ContainerHeaderSize + Deflater.total_out);
    std::memset(container, 0, ContainerHeaderSize);
    std::memcpy(container, "LOBJ", 4);
    Put<uint16_t>(container + 4, BaseHeaderSize);
    Put<uint16_t>(container + 6, 1);
    Put<uint32_t>(container + 8, size);
    Put<uint32_t>(container + 12, LogContainer);
    Put<uint16_t>(container + 16, Zlib);
    Put<uint32_t>(container + 24, uint32_t(Objects.size()));
    std::memset(container + size, 0, size % 4);   // the padding the format puts after an object
    out.resize(begin + size + size % 4);
    FileSize += size + size % 4;
    UnpackedSize += ContainerHeaderSize + Objects.size();
    Objects.clear();
    const int frames = Gathered;
    Gathered = 0;
    return frames;
}

void TBlfWriter::Finish(std::string& out)
{
    if (!HeaderWritten) {
        HeaderWritten = true;
        out += Header();
        FileSize = UnpackedSize = FileHeaderSize;
    }
}

std::string TBlfWriter::FinalOpening() const
{
    return Header();
}

std::string TBlfWriter::Header() const
{
    std::string header(FileHeaderSize, '\0');
    char* at = header.data();
    std::memcpy(at, "LOGG", 4);
    Put<uint32_t>(at + 4, FileHeaderSize);
    // Application 0 (none of the known ones), format version 2.6.8.1.
    at[12] = 2, at[13] = 6, at[14] = 8, at[15] = 1;
    Put<uint64_t>(at + 16, FileSize);
    Put<uint64_t>(at + 24, UnpackedSize);
    Put<uint32_t>(at + 32, ObjectCount);
    PutSystemTime(at + 40, std::max<int64_t>(StartUs, 0));
    PutSystemTime(at + 56, LastUs);
    return header;
}

bool IsBlfTrace(std::string_view head)
{
    return head.substr(0, 4) == "LOGG";
}
