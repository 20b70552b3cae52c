// The set of names seen before: open addressing over 64-bit hashes.
#include "name_set.h"

namespace {

uint64_t HashOf(const TextUnit* name) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const TextUnit* p = name; *p != 0; ++p) h = (h ^ TextFoldAscii(*p)) * 1099511628211ull;
  return h | 1;
}

// The slot holding `h`, or the empty one where it would go.
size_t SlotOf(const NameSet* set, uint64_t h) {
  size_t slot = static_cast<size_t>(h) & (kNameSetSlots - 1);
  while (set->Slots[slot] != 0 && set->Slots[slot] != h) slot = (slot + 1) & (kNameSetSlots - 1);
  return slot;
}

}  // namespace

bool SeenBefore(NameSet* set, const TextUnit* name) {
  const uint64_t h = HashOf(name);
  const size_t slot = SlotOf(set, h);
  if (set->Slots[slot] == h) return true;
  if (set->Count < kNameSetSlots / 2) {
    set->Slots[slot] = h;
    ++set->Count;
  }
  return false;
}

bool HasName(const NameSet* set, const TextUnit* name) {
  const uint64_t h = HashOf(name);
  return set->Slots[SlotOf(set, h)] == h;
}
