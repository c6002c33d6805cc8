#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// Local time is that of `zone` while this lives; the zone before comes back after. Formats
// that date a file in local time are tested in a zone with summer time.
class TLocalZone {
public:
    explicit TLocalZone(const char* zone = "Europe/Berlin") : HadZone(qEnvironmentVariableIsSet("TZ")), Saved(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TLocalZone()
    {
        if (HadZone)
            qputenv("TZ", Saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    TLocalZone(const TLocalZone&) = delete;
    TLocalZone& operator=(const TLocalZone&) = delete;

private:
    bool HadZone;
    QByteArray Saved;
};
