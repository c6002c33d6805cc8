/*
 * Looks up bit rates and turns the started and listen-only flags into a transmit answer; not
 * started is tested first, so after MarkStopped the ListenOnly flag left over doesn't matter.
 */
#include "core/CanDevice.h"

#include <iterator>

int BitRateKbit(int speedIndex)
{
    static constexpr int Kbit[] = {10, 20, 50, 100, 125, 250, 500, 800, 1000};
    return speedIndex >= 0 && speedIndex < int(std::size(Kbit)) ? Kbit[speedIndex] : 0;
}

void TCanDevice::MarkStarted(bool listenOnly)
{
    Started = true;
    ListenOnly = listenOnly;
}

TTransmitResult TCanDevice::TransmitState() const
{
    if (!Started)
        return TTransmitResult::NotConnected;
    return ListenOnly ? TTransmitResult::ListenOnly : TTransmitResult::Taken;
}
