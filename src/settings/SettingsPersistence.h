#pragma once

// What the program keeps between runs under its settings key, and the one
// table that maps the stored value names to it.

#include "SheetSettings.h"

#include <QString>

namespace orlin {

class SettingsStore;

struct StoredState {
    SheetSettings settings;
    // Preview window bounds; 0 = none stored.
    qint32 L2 = 0, T2 = 0, W2 = 0, H2 = 0;
    // Main window bounds.
    qint32 W = 0, H = 0, L = 100, T = 100;
    QString OutputFolder;  // text of the output folder field
    QString InputFolder;   // folder the file list shows
    QString AlbumFolder;   // text of the contact-sheet name field
};

// Reads every value in table order into *state. Returns false as soon as
// an integer is missing or not an integer, or a string is not a string; a
// missing string reads as empty. *state then holds what was read so far.
bool readStoredState(const SettingsStore &store, StoredState *state);

// Puts every value into the store (the caller saves it).
void writeStoredState(SettingsStore &store, const StoredState &state);

}  // namespace orlin
