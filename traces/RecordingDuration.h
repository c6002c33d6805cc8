#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

// How long a recording plays at its recorded pace (from its first frame to its last, a time
// that goes back counting nothing), found by reading the whole file on a thread of its own,
// so that nobody waits for it. Found comes on the thread this object lives on.
class TRecordingDuration : public QObject {
    Q_OBJECT
public:
    explicit TRecordingDuration(const QString& fileName);
    ~TRecordingDuration() override;   // stops reading

signals:
    void Found(int64_t durationUs);

private:
    void Scan(const QString& fileName);
    void Tell();

    std::atomic<bool> Stop{false};
    std::atomic<int64_t> DurationUs{0};   // the only thing the reading thread hands over
    std::thread Reading;
};
