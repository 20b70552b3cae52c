// What a product owns on the machine, whatever its installation record
// says: an uninstallation (or an upgrade that moves the product) removes
// nothing else, even by a record that matches its digest.
#pragma once

#include "install_record.h"

constexpr size_t kOwnedKeys = 4;
constexpr size_t kOwnedLinkFolders = 6;

struct OwnedPlaces {
  TextUnit InstallDir[kRecordPathUnits];  // without its trailing "\"
  TextUnit SystemDir[kRecordPathUnits];
  // The desktops and the Programs folders (the user's and all users'), and
  // the group below each Programs folder: where links may lie.
  TextUnit LinkFolders[kOwnedLinkFolders][kRecordPathUnits];
  int32_t LinkFolderCount;
  TextUnit Programs[2][kRecordPathUnits];
  TextUnit Group[kRecordPathUnits];  // relative to a Programs folder; may be empty
  TextUnit Keys[kOwnedKeys][kRecordPathUnits];  // "HKLM\..." as the record writes keys
  int32_t KeyCount;
};

// The places of a product installed in `installDir` (a drive path) with its
// links in `group`, and its registry keys `keys` ("HKLM\..."). False when a
// text does not fit or a special folder cannot be had.
bool FindOwnedPlaces(const TextUnit* installDir, const TextUnit* group, const TextUnit* const* keys,
                     int32_t keyCount, OwnedPlaces* places);

// Whether the entry names something of the product's own:
// - a file or registered library inside the installation folder, or
//   directly in the system folder (what the payload puts there); a shared
//   file never;
// - a folder inside the installation folder, the folder itself, or one it
//   lies in (below a drive's root), or the group's folders below a Programs
//   folder;
// - a link directly in a desktop, a Programs folder or the group's folder;
// - a key or value at or below one of the product's keys.
bool IsOwned(const OwnedPlaces& places, const RecordEntry& entry);
