#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Which data bits of each entry of an identifier list changed lately, entry for entry
// beside TIdList, for a highlight that fades out in Steps steps over FadeMs. A frame only
// marks the bits it changed; the next screen beat gives them its time, so receiving reads
// no clock. The times of an entry's bits are kept only while it fades, in a pool that
// grows to the most entries fading at once.
class TChangeHighlight {
public:
    static constexpr int64_t FadeMs = 2000;
    static constexpr int Steps = 16;
    static constexpr int64_t StepMs = FadeMs / Steps;

    // Forgets every change; the list holds `entries` entries.
    void Restart(size_t entries);
    // Room for `entries` entries, so that Insert cannot fail; false when no memory is left.
    bool MakeRoom(size_t entries);
    // A new entry at `index`: those from there on move down by one.
    void Insert(size_t index);
    // `bits` of the entry's data changed (bit 8 * i + b is bit b of byte i).
    void Changed(size_t index, uint64_t bits)
    {
        int32_t slot = Slots[index];
        if (slot < 0) {
            slot = TakeFade(index);
            if (slot < 0)
                return;   // no memory: the change goes unmarked
            Slots[index] = slot;
        }
        Fades[size_t(slot)].Pending |= bits;
    }

    // A screen beat at `nowMs`: calls `changed(index, bytes)` for each entry with a bit set in
    // `bytes` for every data byte whose highlight looks different since the beat before, and
    // answers when the next step of a fade is due; none when nothing fades.
    template <typename TChanged>
    std::optional<int64_t> Beat(int64_t nowMs, TChanged changed)
    {
        std::optional<int64_t> next;
        for (size_t slot = 0; slot < Fades.size(); ++slot) {
            TFade& fade = Fades[slot];
            if (fade.Entry == NoEntry)
                continue;
            uint64_t shownAnew = fade.Pending;
            for (uint64_t bits = fade.Pending; bits; bits &= bits - 1)
                fade.ChangedMs[size_t(std::countr_zero(bits))] = nowMs;
            fade.Lit |= fade.Pending;
            fade.Pending = 0;
            for (uint64_t bits = fade.Lit; bits; bits &= bits - 1) {
                const int bit = std::countr_zero(bits);
                const int64_t changedMs = fade.ChangedMs[size_t(bit)];
                const int level = Level(changedMs, nowMs);
                if (level != Level(changedMs, LastBeatMs))
                    shownAnew |= uint64_t(1) << bit;
                if (level == 0)
                    fade.Lit &= ~(uint64_t(1) << bit);
                else
                    next = std::min(next.value_or(INT64_MAX), changedMs + (Steps - level + 1) * StepMs);
            }
            if (shownAnew)
                changed(fade.Entry, BytesOf(shownAnew));
            if (!fade.Lit)
                FreeFade(slot);
        }
        LastBeatMs = nowMs;
        return next;
    }

    // How strongly a bit or a byte (its most recently changed bit) is highlighted as of the
    // last beat: Steps just after a change, down to 0 once it faded out.
    int BitLevel(size_t index, int bit) const { return Lit(index, uint64_t(1) << bit); }
    int ByteLevel(size_t index, int byte) const { return Lit(index, uint64_t(0xFF) << (8 * byte)); }

private:
    static constexpr size_t NoEntry = SIZE_MAX;

    struct TFade {
        size_t Entry = NoEntry;   // NoEntry: free, and NextFree links it
        int32_t NextFree = -1;
        uint64_t Pending = 0;      // changed since the last beat
        uint64_t Lit = 0;          // highlighted as of the last beat
        std::array<int64_t, 64> ChangedMs{};
    };

    static int Level(int64_t changedMs, int64_t nowMs)
    {
        const int64_t steps = std::max<int64_t>(nowMs - changedMs, 0) / StepMs;
        return int(std::max<int64_t>(Steps - steps, 0));
    }
    static uint8_t BytesOf(uint64_t bits)
    {
        uint8_t bytes = 0;
        for (int i = 0; i < 8; ++i)
            if ((bits >> (8 * i)) & 0xFF)
                bytes |= uint8_t(1u << i);
        return bytes;
    }
    // The highest level among `bits` of the entry.
    int Lit(size_t index, uint64_t bits) const;
    int32_t TakeFade(size_t index);
    void FreeFade(size_t slot);

    std::vector<int32_t> Slots;   // beside the entries: the entry's fade, or -1
    std::vector<TFade> Fades;
    int32_t FirstFree = -1;
    int64_t LastBeatMs = 0;
};
