/*
 * Links one graph line to its source: a message goes through the instrument core to become a
 * reading, the reading becomes a key of the current coding, and that key is appended to the sample
 * store.
 */
#include "instruments/graphs/GraphSeries.h"

TGraphSeries::TGraphSeries(const TGraphSource& source, const TSignalDatabase& database) : GraphSource(source)
{
    if (source.Signal.IsSet()) {
        Core.SetSignal(source.Signal, database);
        Bind(database);
    } else {
        Core.MessageId = source.Id;
        Core.SetTerm(source.Term);
    }
}

void TGraphSeries::Bind(const TSignalDatabase& database)
{
    if (!GraphSource.Signal.IsSet())
        return;
    Core.BindSignal(database);
    const TDbcSignal* signal = Core.SignalDefinition();
    if (!signal)
        return;
    const TSampleCoding coding(*signal);
    // Stored keys have a meaning only under the coding that made them, so a changed coding empties
    // the store before it takes over.
    if (!coding.SameAs(SampleCoding))
        Store.Clear();
    SampleCoding = coding;
    Core.SignalRawBits = coding.RawBits();
    SignalUnit = signal->Unit;
    ValueNames = !signal->ValueTexts.isEmpty();
}

TGraphSeries::TTake TGraphSeries::Receive(const TCanMessage& message)
{
    double reading = 0;
    switch (Core.Receive(message, reading)) {
    case TInstrumentCore::TOutcome::Ignored:
        return TTake::Ignored;
    case TInstrumentCore::TOutcome::Failed:
        return TTake::Failed;
    case TInstrumentCore::TOutcome::Value:
        break;
    }
    return Store.Append(message.TimeUs, SampleCoding.Key(reading)) ? TTake::Stored : TTake::NoMemory;
}
