#pragma once

#include <cstdint>

namespace nimbrel {

// Results of the messaging store, the SMS library and the phone: negative
// means failure, as the system tests them.
using HResult = int32_t;

namespace results {
inline constexpr HResult Ok = 0;
inline constexpr HResult False = 1; // success, and nothing more to read
inline constexpr HResult ErrorsReturned = 0x00040380; // some asked values are missing
inline constexpr HResult NotFound = static_cast<HResult>(0x8004010F);
inline constexpr HResult InvalidEntryId = static_cast<HResult>(0x80040107);
inline constexpr HResult LogonFailed = static_cast<HResult>(0x80040111);
inline constexpr HResult InvalidArgument = static_cast<HResult>(0x80070057);
inline constexpr HResult CallFailed = static_cast<HResult>(0x80004005);
inline constexpr HResult OutOfMemory = static_cast<HResult>(0x8007000E);
// The simulated SMS service is switched off.
inline constexpr HResult ServiceNotActive = static_cast<HResult>(0x80070426);
}

}
