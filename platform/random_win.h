// Unpredictable names, from the system's own random number generator.
#pragma once

#include <stddef.h>

#include "text.h"

// Appends `digits` random characters of 0-9 and a-v (five bits each) to
// `dest` of `capacity` units. False, and `dest` unchanged, when the text
// does not fit or the system gives no random bytes.
bool AppendRandomName(TextUnit* dest, size_t capacity, size_t digits);

// Where the random bytes come from (RtlGenRandom); tests put in one that
// gives names they can plant something under. Nonzero on success.
typedef int(__stdcall* RandomSource)(void* buffer, unsigned long bytes);
extern RandomSource gRandomSource;
