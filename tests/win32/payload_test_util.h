// Payloads for the tests that put one into a copy of a program: entries,
// the container, its digest, and the resources written into the copy. Apart
// from win32_test_util.h, since only these tests link the payload writer.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "packed_form.h"
#include "payload_digest.h"
#include "payload_resource.h"
#include "payload_writer.h"

namespace testutil {

inline std::u16string U16(const std::wstring& w) { return std::u16string(w.begin(), w.end()); }

inline PayloadFile File(const std::wstring& name, const std::string& data,
                        const std::wstring& location, const std::wstring& subfolder = L"",
                        const std::wstring& reg = L"", const std::wstring& hidden = L"") {
  return PayloadFile{U16(name), U16(reg), U16(hidden), U16(location), U16(subfolder),
                     std::vector<uint8_t>(data.begin(), data.end())};
}

inline std::vector<uint8_t> Pack(const std::vector<PayloadFile>& files) {
  PayloadWriter writer;
  for (const PayloadFile& f : files) EXPECT_TRUE(writer.Add(f, nullptr));
  return writer.Bytes();
}

// The packed form of a container, as taviro-pack makes it by default.
inline std::vector<uint8_t> Packed(const std::vector<uint8_t>& container) {
  std::vector<uint8_t> packed;
  std::string error;
  EXPECT_TRUE(PackContainer(container, &packed, &error)) << error;
  return packed;
}

// The payload's SHA-256, as its resource beside it holds it.
inline std::vector<uint8_t> DigestOf(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> digest(kPayloadDigestBytes);
  EXPECT_TRUE(ComputeSha256(payload.data(), static_cast<uint32_t>(payload.size()), digest.data(),
                            nullptr, nullptr));
  return digest;
}

using Resources = std::vector<std::pair<int, std::vector<uint8_t>>>;

// Copies the program `from` to `to` with these DAT resources put in; with
// `dropExisting`, none of its own stays (Wine's UpdateResourceW does not
// delete one). With nothing to change the copy is left as it is. False at
// the first step that fails.
inline bool CopyWithResources(const std::wstring& from, const std::wstring& to,
                              const Resources& resources, bool dropExisting = false) {
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return false;
  if (resources.empty() && !dropExisting) return true;
  HANDLE update = BeginUpdateResourceW(to.c_str(), dropExisting);
  if (update == nullptr) return false;
  for (const auto& r : resources) {
    if (!UpdateResourceW(update, L"DAT", MAKEINTRESOURCEW(r.first), kResourceLanguage,
                         const_cast<uint8_t*>(r.second.data()),
                         static_cast<DWORD>(r.second.size()))) {
      EndUpdateResourceW(update, TRUE);
      return false;
    }
  }
  return EndUpdateResourceW(update, FALSE) != 0;
}

}  // namespace testutil
