// A set of names (paths) seen before, kept as hashes of their letters
// folded as the file system folds them: for steps that need doing once per
// folder of an installation, however its files take turns among them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "text.h"

constexpr size_t kNameSetSlots = 4096;

struct NameSet {
  uint64_t Slots[kNameSetSlots];  // hash | 1; 0: empty
  size_t Count;
};

// Whether `name` was seen before; if not, it is from now on. Two names of
// one 64-bit hash would pass for one; past half its room the set takes no
// more names, and every new one is unseen.
bool SeenBefore(NameSet* set, const TextUnit* name);

// Whether `name` is in the set (nothing is added).
bool HasName(const NameSet* set, const TextUnit* name);
