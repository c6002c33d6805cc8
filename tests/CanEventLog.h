/*
 * Collects what the signals of a TCanDriver or a TCanDevice deliver, so that a test can compare it
 * afterwards. Whichever constructor runs connects three signals to lambdas that append to the
 * containers; the frames of both sources go through AddBatch. Frames is one flat list, and
 * BatchSizes tells where one event ended and the next began.
 */
#pragma once

#include "bus/CanDriver.h"

#include <QObject>
#include <QStringList>
#include <vector>

// Records what a driver or a device reports. Frames are copied: the array of an
// event is valid only while it is delivered.
struct TCanEventLog {
    std::vector<TCanMsg> Frames;
    std::vector<int> BatchSizes;
    std::vector<uint32_t> Statuses;
    QStringList Diagnostics;
    // Declared last, so it is destroyed first: the lambdas, which hold this, are disconnected
    // before the containers they append to are gone.
    QObject Context;   // ends the connections with the log

    explicit TCanEventLog(TCanDriver& driver)
    {
        QObject::connect(&driver, &TCanDriver::CanRxDEvent, &Context,
                         [this](int, const TCanMsg* frames, int count) { AddBatch(frames, count); });
        QObject::connect(&driver, &TCanDriver::CanStatusEvent, &Context,
                         [this](int, uint32_t status) { Statuses.push_back(status); });
        QObject::connect(&driver, &TCanDriver::Diagnostic, &Context,
                         [this](const QString& line) { Diagnostics << line; });
    }

    explicit TCanEventLog(TCanDevice& device)
    {
        QObject::connect(&device, &TCanDevice::FramesReceived, &Context,
                         [this](const TCanMsg* frames, int count) { AddBatch(frames, count); });
        QObject::connect(&device, &TCanDevice::StatusChanged, &Context,
                         [this](uint32_t status) { Statuses.push_back(status); });
        QObject::connect(&device, &TCanDevice::Diagnostic, &Context,
                         [this](const QString& line) { Diagnostics << line; });
    }

    // A batch is one event here, however many frames it carries.
    size_t EventCount() const { return BatchSizes.size() + Statuses.size() + size_t(Diagnostics.size()); }

    void AddBatch(const TCanMsg* frames, int count)
    {
        BatchSizes.push_back(count);
        Frames.insert(Frames.end(), frames, frames + count);
    }
};
