#pragma once

#include "core/CanMessage.h"
#include "instruments/InstrumentCore.h"
#include "instruments/graphs/GraphSamples.h"
#include "instruments/graphs/SampleCoding.h"

// What a series shows: a signal of the databases, or a term on an identifier.
struct TGraphSource {
    TSignalChoice Signal;
    uint32_t Id = 0;
    QString Term;

    static TGraphSource OfSignal(const QString& message, const QString& signal) { return {{message, signal}, 0, {}}; }
    static TGraphSource OfTerm(uint32_t id, const QString& term) { return {{}, id, term}; }
    bool operator==(const TGraphSource&) const = default;
};

// One line of a graph: its source, its readings and how it is drawn.
class TGraphSeries {
public:
    enum class TTake { Ignored, Stored, NoMemory, Failed };

    TGraphSeries(const TGraphSource& source, const TSignalDatabase& database);

    const TGraphSource& Source() const { return GraphSource; }
    // After the databases changed. A signal whose keys now mean something else starts over; a
    // signal no longer defined keeps what it has and takes nothing more.
    void Bind(const TSignalDatabase& database);
    bool Missing() const { return Core.SignalMissing(); }

    TTake Receive(const TCanMessage& message);
    // The term's error after Failed; the series then takes nothing more.
    const QString& FailureText() const { return Core.FailureText(); }

    QString Name() const { return GraphSource.Signal.IsSet() ? GraphSource.Signal.Signal : GraphSource.Term; }
    const QString& Unit() const { return SignalUnit; }
    // Drawn as steps with the value texts.
    bool HasValueNames() const { return ValueNames; }
    const TSampleCoding& Coding() const { return SampleCoding; }
    const TGraphSamples& Samples() const { return Store; }
    TGraphSamples& Samples() { return Store; }

    int Plot = 0;
    int Colour = 0;
    bool Hidden = false;

private:
    TGraphSource GraphSource;
    TInstrumentCore Core;
    TSampleCoding SampleCoding;
    TGraphSamples Store;
    QString SignalUnit;
    bool ValueNames = false;
};
