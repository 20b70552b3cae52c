// The whole-payload check on its own thread.
#include "payload_check.h"

#include "payload_digest.h"
#include "payload_resource.h"

namespace {

// Each field is written before the event that publishes it is set, and
// read only once that event has been seen: SetEvent and the waits order
// the memory, so no lock is needed.
struct Check {
  const PayloadContainer* payload;  // by the starter, before the thread
  HANDLE done;     // manual-reset, set by the thread; null: no thread runs
  HANDLE named;    // manual-reset, set once `notify` is in place
  HWND notify;     // by the starter, before `named`
  bool started;    // the starter's own
  bool ran, whole;  // by whoever runs the check, before `done`
};
Check gCheck;

DWORD WINAPI RunCheck(void*) {
  const bool whole = CheckWholePayload(*gCheck.payload);
  gCheck.whole = whole;
  gCheck.ran = true;
  SetEvent(gCheck.done);
  // Damage found while the pages are shown is told at once; an
  // installation that has begun meanwhile is stopped by its own wait.
  if (!whole && WaitForSingleObject(gCheck.named, INFINITE) == WAIT_OBJECT_0 &&
      gCheck.notify != nullptr)
    PostMessageW(gCheck.notify, WM_PAYLOAD_DAMAGED, 0, 0);
  return 0;
}

}  // namespace

bool CheckWholePayload(const PayloadContainer& payload) {
  uint8_t recorded[kPayloadDigestBytes];
  return ReadRecordedPayloadDigest(recorded) &&
         PayloadMatchesDigest(payload, recorded, nullptr, nullptr);
}

void StartPayloadCheck(const PayloadContainer* payload) {
  if (gCheck.started) return;
  gCheck.started = true;
  gCheck.payload = payload;
  gCheck.named = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gCheck.done = gCheck.named != nullptr ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
  if (gCheck.done == nullptr) return;
  HANDLE thread = CreateThread(nullptr, 0, RunCheck, nullptr, 0, nullptr);
  if (thread == nullptr) {
    CloseHandle(gCheck.done);
    gCheck.done = nullptr;
    return;
  }
  CloseHandle(thread);
}

void ReportPayloadDamageTo(HWND window) {
  if (gCheck.named == nullptr) return;
  gCheck.notify = window;
  SetEvent(gCheck.named);
}

bool PayloadCheckFinished() {
  return gCheck.done != nullptr ? WaitForSingleObject(gCheck.done, 0) == WAIT_OBJECT_0
                                : gCheck.ran;
}

bool AwaitPayloadCheck() {
  if (gCheck.done != nullptr) {
    WaitForSingleObject(gCheck.done, INFINITE);
  } else if (!gCheck.ran && gCheck.payload != nullptr) {
    gCheck.whole = CheckWholePayload(*gCheck.payload);
    gCheck.ran = true;
  }
  return gCheck.ran && gCheck.whole;
}
