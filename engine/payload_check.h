// The checks that read the whole payload (its digest, and whatever else
// needs every byte), on a thread of their own from the program's start, so
// that they are done, or nearly, by the time the user presses Install.
#pragma once

#include <windows.h>

#include "payload_format.h"

// Posted to the window given to ReportPayloadDamageTo when the payload
// turns out damaged (wParam 0, lParam 0). Nothing is posted for a whole one.
constexpr UINT WM_PAYLOAD_DAMAGED = WM_USER + 124;

// The check of `payload` that needs all of its bytes read. True when it is
// whole: it matches the digest recorded at pack time (a missing digest
// counts as damage). A packed payload's stream is not decoded here: the
// digest covers it and its index, and the worker decodes it once, checking
// each entry as it comes. Runs on the check's thread.
bool CheckWholePayload(const PayloadContainer& payload);

// Starts CheckWholePayload of `payload` on a new thread, unless a check has
// been started already. Called on one thread only, before anything waits
// for the outcome. Where no thread can be had, the check runs at
// AwaitPayloadCheck instead.
void StartPayloadCheck(const PayloadContainer* payload);

// Names the window that is to hear of damage (once it exists: the check
// starts before it). Called once, by the thread that started the check.
void ReportPayloadDamageTo(HWND window);

// Whether the started check has come to its outcome.
bool PayloadCheckFinished();

// Waits for the check's outcome: true when the payload is whole. Without a
// thread for the check it runs the check here, once.
bool AwaitPayloadCheck();
