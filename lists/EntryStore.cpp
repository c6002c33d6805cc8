/*
 * Allocates the trace's chunks, 16384 frames of 20 bytes (320 KiB) each and not zeroed first,
 * reports exhausted memory as false and frees them on Clear.
 */
#include "lists/EntryStore.h"

#include <new>

void TEntryStore::Clear()
{
    Chunks.clear();
    Chunks.shrink_to_fit();
    Size = 0;
}

TEntryStore::TChunk TEntryStore::AllocateChunk()
{
    return std::make_unique_for_overwrite<TStoredFrame[]>(ChunkEntries);
}

bool TEntryStore::AddChunk()
{
    try {
        Chunks.push_back(AllocateChunk());
    } catch (const std::bad_alloc&) {
        return false;   // a failed push_back frees the new chunk again
    }
    return true;
}
